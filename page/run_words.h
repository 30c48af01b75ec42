#pragma once

#include <QString>
#include <QStringList>

#include "record/measured.h"
#include "record/run_record.h"

// What a run found, in the operator's language, for the station's window and the page alike:
// the record keeps its machine-readable kinds with English texts; these say them in words.
namespace kovit::page {

// The outcome as the operator reads it from across the line: "PASS — good", "FAIL — reject",
// ..., in the operator's language.
QString OutcomeInWords(record::Outcome outcome);
// "input 3 stuck at 0", "inputs 4 and 5 bridged (wired-OR)", ..., in the operator's language.
QString FaultInWords(const record::Fault& fault);
// A kind of fault alone, as a report counts them: "stuck at 0", "bridged (wired-OR)", ...
QString FaultKindInWords(record::FaultKind kind);
// Where a loopback's fault may sit, given the side known to be good.
QString LocationInWords(record::KnownGood known_good);
// The marginal inputs, and those whose margin the reply latency left unknown.
QStringList MarginsInWords(const record::RunRecord& record);
// A measurement as the operator's locale writes it: "8.5" here, "8,5" on a Russian station
// (never grouped: "1234,5").
QString Decimal(double value, int decimals = 1);
// Why the adapter is wrong for the test, when its reply latency is above its limit; empty
// when it is not.
QString LatencyInWords(const record::ReplyLatency& latency, const record::Limits& limits);

// What a run's times measured, in the reader's language: "known-good relay", "pair", ...
QString MeasuredInWords(record::Measured measured);

// A warning that the jig's known-good module or its reference pair is slowing on a channel,
// in the operator's
// words: "Jig J-3, known-good relay module R-77: relay 5 slower than usual — replace it.", and
// the channel's operations beside it.
struct JigWarningWords {
  QString warning;
  QString operations;
};
JigWarningWords JigWarningInWords(const QString& jig, record::Measured measured,
                                  const QString& module, int channel, qint64 module_operations,
                                  qint64 jig_operations);

// A jig stopped because a warning stood after a run of its known-good module or reference
// pair (`measured` and `module` as JigWarningInWords takes them): "Jig J-3 is stopped:
// known-good relay module R-77, relay 5 slower than usual."
QString WarningHoldInWords(const QString& jig, record::Measured measured, const QString& module,
                           int channel);
// A jig stopped by `fails` FAILs in a row on different units that named one fault on one
// input: "Jig J-3 is stopped: 3 modules in a row: input 5 slow."
QString AlikeFailsHoldInWords(const QString& jig, int fails, record::FaultKind kind, int channel);
// What frees a held jig at a station: a passing reference pair (`reference_pair`: it would
// free this hold), or a mark in the set-up after the jig is mended.
QString WhatFreesTheJigInWords(bool reference_pair, bool known_good_module);
// The banner of a FAIL measured on a jig that was failing: the unit is tested again once the
// jig is checked, not rejected.
QString SuspectFailInWords();

}  // namespace kovit::page
