#pragma once

#include <QString>
#include <QStringList>

#include "record/run_record.h"

// The station's words for what a run found, in the operator's language: the record keeps
// its machine-readable kinds with English texts; the window says them in its own.
namespace kovit::station {

// "вход 3 залип в 0", "входы 4 и 5 замкнуты между собой (ИЛИ)", ...
QString FaultInWords(const production::Fault& fault);
// Where a loopback's fault may sit, given the side known to be good.
QString LocationInWords(production::KnownGood known_good);
// The marginal inputs, and those whose margin the reply latency left unknown.
QStringList MarginsInWords(const production::RunRecord& record);
// Why the adapter is wrong for the test, when its reply latency is above its limit; empty
// when it is not.
QString LatencyInWords(const production::ReplyLatency& latency, const production::Limits& limits);

}  // namespace kovit::station
