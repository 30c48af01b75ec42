// A jig's standing from the latest of each row the store keeps of it: which hold stands, what
// a release and a mark leave, when the reference pair is due and where a row of FAILs is
// counted from. Times as the store writes them, an hour apart.
#include "finish/jig_standing.h"

#include <gtest/gtest.h>

#include <string>

namespace kovit::finish {
namespace {

using store::HoldKind;

QString At(int hour) {
  return hour == 0 ? QString() : QString("2026-12-01T%1:00:00.000Z").arg(hour, 2, 10, QChar('0'));
}

struct Case {
  const char* name;
  int hold = 0;  // the latest hold's hour (0: none), and its kind
  HoldKind kind = HoldKind::kAlikeFails;
  int release = 0;
  int mark = 0;
  int pass = 0;  // the latest passing reference run's start
  bool held = false;
  bool warnings_released = false;
  bool reference_due = false;
  int counting_from = 0;
};

TEST(JigStanding, FromTheLatestOfEachRow) {
  const Case cases[] = {
      {"a jig with no rows"},
      {"held for alike FAILs", 10, HoldKind::kAlikeFails, 0, 0, 0, true, false, false, 10},
      {"held for a warning", 10, HoldKind::kWarning, 0, 0, 0, true, false, false, 10},
      {"a passing reference run frees alike FAILs", 10, HoldKind::kAlikeFails, 0, 0, 11, false,
       false, false, 11},
      {"...but not a warning", 10, HoldKind::kWarning, 0, 0, 11, true, false, false, 11},
      {"a reference pass before the hold frees nothing", 10, HoldKind::kAlikeFails, 0, 0, 9, true,
       false, false, 10},
      {"a mark frees it and makes the pair due", 10, HoldKind::kWarning, 0, 11, 0, false, false,
       true, 11},
      {"a release frees it, stands for warnings, makes the pair due", 10, HoldKind::kWarning, 11, 0,
       0, false, true, true, 11},
      {"the pair passed after the release", 10, HoldKind::kWarning, 11, 0, 12, false, true, false,
       12},
      {"a mark after the release ends what it stood for", 10, HoldKind::kWarning, 11, 12, 0, false,
       false, true, 12},
      {"held again after a release", 12, HoldKind::kAlikeFails, 11, 0, 0, true, true, true, 12},
      {"a mark before the hold frees nothing", 12, HoldKind::kWarning, 0, 11, 0, true, false, true,
       12},
      {"a pass after the mark: nothing due", 0, HoldKind::kWarning, 0, 11, 12, false, false, false,
       12},
      {"a pass before the mark: due", 0, HoldKind::kWarning, 0, 12, 11, false, false, true, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::JigFacts facts;
    if (c.hold) {
      facts.latest_hold = store::JigHold{};
      facts.latest_hold->kind = c.kind;
      facts.latest_hold->at_utc = At(c.hold);
    }
    facts.latest_release_utc = At(c.release);
    facts.latest_mark_utc = At(c.mark);
    facts.latest_reference_pass_utc = At(c.pass);
    const JigStanding standing = StandingOf(facts);
    EXPECT_EQ(standing.hold.has_value(), c.held);
    EXPECT_EQ(standing.warnings_released, c.warnings_released);
    EXPECT_EQ(standing.reference_due, c.reference_due);
    EXPECT_EQ(standing.counting_from, At(c.counting_from));
  }
}

}  // namespace
}  // namespace kovit::finish
