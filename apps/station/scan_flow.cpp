#include "apps/station/scan_flow.h"

#include "apps/station/tr.h"
#include "page/run_words.h"
#include "record/serial_number.h"

namespace kovit::station {

using record::KnownGood;
using record::Side;

ScanFlow::ScanFlow(StationSettings settings, std::optional<QDateTime> last_reference_pass)
    : settings_(std::move(settings)), last_reference_pass_(std::move(last_reference_pass)) {
  AskFirst();
}

bool ScanFlow::ReferenceDue(const QDateTime& now) const {
  const bool proves_the_jig =
      standing_.hold && standing_.hold->kind == store::HoldKind::kAlikeFails;
  return settings_.reference_required &&
         (standing_.reference_due || proves_the_jig ||
          settings_.reference_schedule.Due(now, last_reference_pass_));
}

void ScanFlow::AskFirst() {
  // With a known-good alarm module on the jig only the relay module is scanned.
  asked_ = settings_.known_good == KnownGood::kAlarm ? Side::kRelay : Side::kAlarm;
  alarm_serial_.clear();
}

ScanFlow::Answer ScanFlow::Scanned(const QString& serial, bool running, const QDateTime& now,
                                   const History& history, const FailedAttempts& failed_attempts) {
  Answer answer;
  answer.serial = serial;
  if (running) {
    // The unit scanned is not on the jig yet: starting it would test the one that is.
    answer.verdict = Verdict::kWhileRunning;
    return answer;
  }
  if (record::SerialNumberProblem(serial.toStdString())) {
    answer.verdict = Verdict::kBadSerial;
    return answer;
  }
  const QString& prefix = asked_ == Side::kAlarm ? settings_.alarm_prefix : settings_.relay_prefix;
  if (!prefix.isEmpty() && !serial.startsWith(prefix)) {
    answer.verdict = Verdict::kWrongSide;
    answer.wanted = prefix;
    return answer;
  }
  // A pair is two modules: one scanned twice would be counted, and pass, as two units.
  const bool other_side = asked_ == Side::kRelay && settings_.known_good != KnownGood::kAlarm &&
                          serial == alarm_serial_;
  if (other_side ||
      (settings_.known_good != KnownGood::kNone && serial == settings_.known_good_serial)) {
    answer.verdict = Verdict::kSameModule;
    return answer;
  }
  const bool first_of_pair =
      asked_ == (settings_.known_good == KnownGood::kAlarm ? Side::kRelay : Side::kAlarm);
  if (first_of_pair) attempts_.clear();
  const bool reference = ReferenceDue(now);
  // A held jig tests no unit; the reference pair only where its pass frees the jig.
  const bool held = standing_.hold.has_value();
  if (held && !(reference && standing_.hold->kind == store::HoldKind::kAlikeFails)) {
    answer.verdict = Verdict::kJigHeld;
    AskFirst();
    return answer;
  }
  if (reference) {
    answer.wanted = asked_ == Side::kAlarm ? settings_.reference_alarm : settings_.reference_relay;
    if (serial != answer.wanted) {
      answer.verdict = held ? Verdict::kJigHeld : Verdict::kReferenceFirst;
      return answer;
    }
  } else {
    const int failed = FailedAttemptsOf(serial, history, failed_attempts);
    if (settings_.max_failed_attempts > 0 && failed >= settings_.max_failed_attempts) {
      answer.verdict = Verdict::kToRepair;
      answer.failed = failed;
      AskFirst();
      return answer;
    }
  }
  if (asked_ == Side::kAlarm) {
    if (settings_.known_good != KnownGood::kRelay) {
      alarm_serial_ = serial;
      asked_ = Side::kRelay;
      answer.verdict = Verdict::kAskRelay;
      return answer;
    }
    answer.alarm_serial = serial;
    answer.relay_serial = settings_.known_good_serial;
  } else {
    answer.alarm_serial =
        settings_.known_good == KnownGood::kAlarm ? settings_.known_good_serial : alarm_serial_;
    answer.relay_serial = serial;
  }
  answer.verdict = Verdict::kStart;
  answer.reference = reference;
  AskFirst();
  return answer;
}

int ScanFlow::FailedAttemptsOf(const QString& serial, const History& history,
                               const FailedAttempts& failed_attempts) {
  if (history) {
    const auto runs = history(serial);
    if (!runs) {
      attempts_ << Tr("The store did not answer: %1").arg(runs.error().text);
      return 0;
    }
    {
      // Every earlier attempt, newest first: the operator sees what this unit went through.
      // A run in which it sat on the jig as the known-good module, or in a reference run, was
      // no attempt at it and is left out.
      QStringList earlier;
      for (const store::RunSummary& run : *runs) {
        const std::optional<Side> as = store::SideOf(run, serial);
        if (!as || !record::IsAttempt(run.facts, *as)) continue;
        earlier
            << QDateTime::fromString(run.started_local, Qt::ISODateWithMs).toString("dd.MM HH:mm") +
                   " " + page::OutcomeInWords(run.facts.outcome);
      }
      if (!earlier.isEmpty()) {
        attempts_ << Tr("Retest: %1 — %2 attempts (%3)")
                         .arg(serial)
                         .arg(earlier.size())
                         .arg(earlier.join(", "));
      }
    }
  }
  // The repair limit reads the unit's row, kept as its attempts went in: one look-up however
  // many runs it had, and the same count of failed attempts the line's reports show.
  if (!failed_attempts) return 0;
  const auto failed = failed_attempts(serial, asked_);
  if (!failed) {
    attempts_ << Tr("The store did not answer: %1").arg(failed.error().text);
    return 0;
  }
  return *failed;
}

}  // namespace kovit::station
