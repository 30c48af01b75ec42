/*
 * Decides from a few facts of a run whether it counts as an attempt for one side, and whether that
 * attempt failed.
 */
#include "record/attempts.h"

namespace kovit::record {

AttemptFacts AttemptFactsOf(const RunRecord& record) {
  // Filled by position, so the order must match the fields of AttemptFacts.
  return {record.known_good, record.reference, record.result.outcome, record.result.wrote_to_ports};
}

bool IsAttempt(const AttemptFacts& run, Side side) {
  const KnownGood own = side == Side::kAlarm ? KnownGood::kAlarm : KnownGood::kRelay;
  return run.known_good != own && !run.reference && run.outcome != Outcome::kAborted &&
         run.wrote_to_ports;
}

bool IsFailedAttempt(const AttemptFacts& run, Side side) {
  return IsAttempt(run, side) && run.outcome == Outcome::kFail;
}

bool WroteToPortsBefore(const std::optional<RunError>& error) {
  return !error || (error->where != "open" && error->where != "start");
}

}  // namespace kovit::record
