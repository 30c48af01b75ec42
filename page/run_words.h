#pragma once

#include <QString>
#include <QStringList>

#include "record/run_record.h"

// What a run found, in the operator's language, for the station's window and the page alike:
// the record keeps its machine-readable kinds with English texts; these say them in words.
namespace kovit::page {

// "input 3 stuck at 0", "inputs 4 and 5 bridged (wired-OR)", ..., in the operator's language.
QString FaultInWords(const production::Fault& fault);
// Where a loopback's fault may sit, given the side known to be good.
QString LocationInWords(production::KnownGood known_good);
// The marginal inputs, and those whose margin the reply latency left unknown.
QStringList MarginsInWords(const production::RunRecord& record);
// Why the adapter is wrong for the test, when its reply latency is above its limit; empty
// when it is not.
QString LatencyInWords(const production::ReplyLatency& latency, const production::Limits& limits);

}  // namespace kovit::page
