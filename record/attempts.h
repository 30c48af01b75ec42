#pragma once

#include <optional>

#include "record/run_record.h"

namespace kovit::record {

// The two modules of a pair, as the side a serial number was scanned for.
enum class Side { kAlarm, kRelay };

// What decides whether a run was an attempt at one of its units.
struct AttemptFacts {
  KnownGood known_good = KnownGood::kNone;
  bool reference = false;
  Outcome outcome = Outcome::kPass;
  bool wrote_to_ports = false;
};
AttemptFacts AttemptFactsOf(const RunRecord& record);

// The one definition of an attempt, for the repair limit, the retest list, a unit's history
// and the yield alike: a run in which the unit was under test (not the known-good side, not
// a reference run) that wrote to a port and ended PASS, FAIL or ERROR. An ERROR counts as
// an attempt that did not pass; an aborted run, or an ERROR before any byte was written
// (a port that was busy), is none.
bool IsAttempt(const AttemptFacts& run, Side side);
// An attempt that failed: what the repair limit counts.
bool IsFailedAttempt(const AttemptFacts& run, Side side);

// Whether a run wrote to a port, for records made before they said so: only a run that
// stopped while opening its ports, or at the first byte, wrote nothing.
bool WroteToPortsBefore(const std::optional<RunError>& error);

}  // namespace kovit::record
