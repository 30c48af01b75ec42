// One definition of an attempt at a unit, which the repair limit, the retest list, a unit's
// history and the yield all read.
#include "record/attempts.h"

#include <gtest/gtest.h>

namespace kovit::record {
namespace {

// One run is judged for one module at a time, because it can count differently for its two sides.
// With a known-good relay module and a FAIL, the relay side gets neither an attempt nor a failure,
// while the alarm side of the very same facts gets both.
TEST(Attempts, OnlyARunThatTestedTheUnitAndReachedItCounts) {
  const struct {
    const char* name;
    // In order: which module is known-good, whether it is a reference run, the outcome, and
    // whether the run reached the unit, which is false in the busy port row.
    AttemptFacts run;
    Side side;
    bool attempt;
    // Narrower than an attempt: the error mid-run counts as an attempt but not as a failed one.
    bool failed;
  } cases[] = {
      {"a pass", {KnownGood::kNone, false, Outcome::kPass, true}, Side::kAlarm, true, false},
      {"a fail", {KnownGood::kNone, false, Outcome::kFail, true}, Side::kRelay, true, true},
      {"an error mid-run",
       {KnownGood::kNone, false, Outcome::kError, true},
       Side::kAlarm,
       true,
       false},
      {"an error before any byte (a busy port)",
       {KnownGood::kNone, false, Outcome::kError, false},
       Side::kAlarm,
       false,
       false},
      {"aborted", {KnownGood::kNone, false, Outcome::kAborted, true}, Side::kAlarm, false, false},
      {"the known-good relay module of a failed run",
       {KnownGood::kRelay, false, Outcome::kFail, true},
       Side::kRelay,
       false,
       false},
      {"the alarm module tested against a known-good relay module",
       {KnownGood::kRelay, false, Outcome::kFail, true},
       Side::kAlarm,
       true,
       true},
      {"a reference run that failed",
       {KnownGood::kNone, true, Outcome::kFail, true},
       Side::kAlarm,
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsAttempt(c.run, c.side), c.attempt);
    EXPECT_EQ(IsFailedAttempt(c.run, c.side), c.failed);
  }
}

}  // namespace
}  // namespace kovit::record
