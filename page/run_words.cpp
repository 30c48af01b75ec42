/*
 * Turns the record's outcomes, faults, margins, latencies and holds into sentences in the
 * operator's language. Each function picks a whole English sentence by kind, looks up its
 * translation through one of the two Tr helpers, and then fills the numbered places with channels,
 * steps, names and times. Measured times pass through Ms and Decimal, so they follow the locale's
 * decimal mark. Nothing is cached or kept between calls: a text follows the translator and default
 * locale in force when it is asked for.
 */
#include "page/run_words.h"

#include <QCoreApplication>
#include <QLocale>

#include "record/margins.h"

namespace kovit::page {

namespace {

// Shared by the station's window and the page, in the operator's language.
QString Tr(const char* text) {
  // The context string is the key the translations are filed under, so it has to match theirs
  // exactly. Where no translation is found, Qt hands back the English text itself.
  return QCoreApplication::translate("kovit::words", text);
}

// With a number's plural form: "%n modules".
QString Tr(const char* text, int n) {
  // `n` both picks the plural form and replaces %n, so the caller's later arg() calls fill only
  // the numbered places. The nullptr stands where a disambiguating comment could go.
  return QCoreApplication::translate("kovit::words", text, nullptr, n);
}

// Dividing as a double keeps the fraction that whole milliseconds would lose: a count of 8500
// gives 8.5.
QString Ms(record::Micros time) {
  return Decimal(static_cast<double>(time.count()) / 1000.0);
}

}  // namespace

QString Decimal(double value, int decimals) {
  QLocale locale;
  // Set on this local copy alone, so other numbers written in the default locale keep their
  // grouping.
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', decimals);
}

QString OutcomeInWords(record::Outcome outcome) {
  switch (outcome) {
    case record::Outcome::kPass:
      return Tr("PASS — good");
    case record::Outcome::kFail:
      return Tr("FAIL — reject");
    case record::Outcome::kError:
      return Tr("ERROR — the station could not test");
    case record::Outcome::kAborted:
      return Tr("ABORTED — stopped");
  }
  // Reached only by a value outside the listed outcomes, which gives an empty text.
  return {};
}

// Each arg() fills the lowest place still open, so the channel goes in first as %1 and then the
// other input or the step as %2. A translation may reorder the places but must keep their numbers.
QString FaultInWords(const record::Fault& f) {
  using record::FaultKind;
  switch (f.kind) {
    case FaultKind::kStuckAt0:
      return Tr("input %1 stuck at 0").arg(f.channel);
    case FaultKind::kStuckAt1:
      return Tr("input %1 stuck at 1").arg(f.channel);
    case FaultKind::kBridgedOr:
      return Tr("inputs %1 and %2 bridged (wired-OR)").arg(f.channel).arg(f.other);
    case FaultKind::kBridgedAnd:
      return Tr("inputs %1 and %2 bridged (wired-AND)").arg(f.channel).arg(f.other);
    case FaultKind::kSwapped:
      return Tr("inputs %1 and %2 swapped").arg(f.channel).arg(f.other);
    case FaultKind::kWrongReading:
      return Tr("input %1 reads wrong from step %2").arg(f.channel).arg(f.first_step);
    case FaultKind::kSlow:
      return Tr("input %1 slow (step %2)").arg(f.channel).arg(f.first_step);
    case FaultKind::kChattering:
      return Tr("input %1 chattering (step %2)").arg(f.channel).arg(f.first_step);
  }
  // A kind with no wording above falls back to the record's own text, untranslated, rather than to
  // nothing.
  return QString::fromStdString(f.text);
}

QString FaultKindInWords(record::FaultKind kind) {
  using record::FaultKind;
  switch (kind) {
    case FaultKind::kStuckAt0:
      return Tr("stuck at 0");
    case FaultKind::kStuckAt1:
      return Tr("stuck at 1");
    case FaultKind::kBridgedOr:
      return Tr("bridged (wired-OR)");
    case FaultKind::kBridgedAnd:
      return Tr("bridged (wired-AND)");
    case FaultKind::kSwapped:
      return Tr("swapped");
    case FaultKind::kWrongReading:
      return Tr("reads wrong");
    case FaultKind::kSlow:
      return Tr("slow");
    case FaultKind::kChattering:
      return Tr("chattering");
  }
  return record::Name(kind);
}

// The side known to be good is ruled out and the other one is named beside the jig. With neither
// known, all three stay suspect.
QString LocationInWords(record::KnownGood known_good) {
  switch (known_good) {
    case record::KnownGood::kAlarm:
      return Tr(
          "the alarm module is known to be good: the fault sits in the relay module or the jig");
    case record::KnownGood::kRelay:
      return Tr(
          "the relay module is known to be good: the fault sits in the alarm module or the jig");
    case record::KnownGood::kNone:
      break;
  }
  return Tr(
      "a loopback cannot tell whether the fault sits in the relay module, the alarm module "
      "or the jig");
}

QStringList MarginsInWords(const record::RunRecord& record) {
  const record::Limits& limits = record.setup.limits;
  const record::Margins margins = record::MarginsOf(record.result.steps, limits);
  QStringList lines;
  for (const record::MarginalInput& m : margins.marginal) {
    // The settle time is converted from microseconds, but the limit's count is printed as it
    // stands, so that limit has to be held in milliseconds for the sentence to be true.
    lines << Tr("input %1 marginal: settled after %2 ms at the earliest (step %3), limit %4 ms")
                 .arg(m.input)
                 .arg(Ms(m.settled_after))
                 .arg(m.step)
                 .arg(limits.settle.count());
  }
  // Unknown margins are mentioned only for a PASS, and share one line, as in "3, 7". The marginal
  // lines above are given whatever the outcome.
  if (!margins.unknown.empty() && record.result.outcome == record::Outcome::kPass) {
    QStringList inputs;
    for (const int input : margins.unknown) inputs << QString::number(input);
    lines << Tr("the reply latency leaves the margin of inputs %1 unknown").arg(inputs.join(", "));
  }
  return lines;
}

QString LatencyInWords(const record::ReplyLatency& latency, const record::Limits& limits) {
  // The median alone decides, and one exactly at the limit still counts as within it. The minimum
  // and maximum are only quoted.
  if (latency.median <= limits.LatencyLimit()) return {};
  return Tr("The adapter's reply latency of %1 ms (%2 to %3) is above the limit of %4 ms: the "
            "adapter or its latency timer is wrong for this test")
      .arg(Ms(latency.median), Ms(latency.min), Ms(latency.max))
      .arg(limits.LatencyLimit().count());
}

QString MeasuredInWords(record::Measured measured) {
  switch (measured) {
    case record::Measured::kPair:
      return Tr("pair");
    case record::Measured::kKnownGoodAlarm:
      return Tr("known-good alarm");
    case record::Measured::kKnownGoodRelay:
      return Tr("known-good relay");
    case record::Measured::kReference:
      return Tr("reference");
  }
  return {};
}

JigWarningWords JigWarningInWords(const QString& jig, record::Measured measured,
                                  const QString& module, int channel, qint64 module_operations,
                                  qint64 jig_operations) {
  // A jig without a name still gives the sentence a subject.
  const QString on = jig.isEmpty() ? Tr("The jig") : Tr("Jig %1").arg(jig);
  QString warning;
  if (measured == record::Measured::kKnownGoodRelay) {
    warning = Tr("%1, known-good relay module %2: relay %3 slower than usual — replace it.");
  } else if (measured == record::Measured::kKnownGoodAlarm) {
    warning = Tr("%1, known-good alarm module %2: input %3 slower than usual — replace it.");
  } else {
    // Every other value of `measured`, kPair included, takes the reference pair's wording.
    warning = Tr("%1, reference pair %2: channel %3 slower than usual — service the jig.");
  }
  // Operation counts run large, so they keep the locale's group separators, unlike what Decimal
  // writes: 1200000 reads "1,200,000" in US English.
  QLocale locale;
  return {warning.arg(on, module).arg(channel),
          Tr("Channel %1 has switched %2 times in this module, %3 times on the jig since it was "
             "last serviced.")
              .arg(channel)
              .arg(locale.toString(module_operations), locale.toString(jig_operations))};
}

QString WarningHoldInWords(const QString& jig, record::Measured measured, const QString& module,
                           int channel) {
  const QString on = jig.isEmpty() ? Tr("The jig") : Tr("Jig %1").arg(jig);
  QString why;
  if (measured == record::Measured::kKnownGoodRelay) {
    why = Tr("%1 is stopped: known-good relay module %2, relay %3 slower than usual.");
  } else if (measured == record::Measured::kKnownGoodAlarm) {
    why = Tr("%1 is stopped: known-good alarm module %2, input %3 slower than usual.");
  } else {
    why = Tr("%1 is stopped: reference pair %2, channel %3 slower than usual.");
  }
  // The jig and module fill %1 and %2 together, which leaves %3 for the channel. All three
  // sentences above must keep that numbering.
  return why.arg(on, module).arg(channel);
}

QString AlikeFailsHoldInWords(const QString& jig, int fails, record::FaultKind kind, int channel) {
  const QString on = jig.isEmpty() ? Tr("The jig") : Tr("Jig %1").arg(jig);
  // `fails` has already gone into %n by the time the arg() calls run. The kind is translated by
  // itself and set in after the input's number, so its wording has to read on from "input 5".
  return Tr("%1 is stopped: %n modules in a row: input %2 %3.", fails)
      .arg(on)
      .arg(channel)
      .arg(FaultKindInWords(kind));
}

QString WhatFreesTheJigInWords(bool reference_pair, bool known_good_module) {
  // The reference pair takes precedence: when it can free the hold, `known_good_module` is not
  // looked at.
  if (reference_pair) {
    return Tr(
        "Check the jig with the reference pair (a pair that passes frees it), or service "
        "the jig and mark it in the set-up.");
  }
  return known_good_module ? Tr("Replace the module or service the jig and mark it in the set-up.")
                           : Tr("Service the jig and mark it in the set-up.");
}

// OutcomeInWords always words a FAIL as a reject and knows nothing of the jig's state, so the
// caller has to choose this text itself.
QString SuspectFailInWords() {
  return Tr("FAIL — retest after the jig is checked");
}

}  // namespace kovit::page
