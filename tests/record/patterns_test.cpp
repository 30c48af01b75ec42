// How often a run switches each relay: what a known-good module's operations are counted from.
#include <gtest/gtest.h>

#include "record/patterns.h"

namespace kovit::record {
namespace {

// Worked from the patterns, from all off to all off at the end:
//   quick (0x55 0x66 0x78 0x80): relay 1 on, off (2); relay 5 on, off, on, off (4); relay 8 on
//     at 0x80, off at the end (2);
//   full (all off, walking one, walking zero, all on): relay 1 on and off walking one (2), on
//     from the second walking zero to the end (2): 4; relay 4 on and off (2), on at the first
//     walking zero, off at its own, on again after, off at the end (4): 6; relay 8 on at the
//     last walking one and held on by the first walking zero, off at its own, on at all on,
//     off at the end: 4.
TEST(Patterns, SwitchingsPerRunAsWorkedFromThePatterns) {
  const struct {
    PatternSet set;
    int channel;
    int switchings;
  } cases[] = {{PatternSet::kQuick, 1, 2}, {PatternSet::kQuick, 5, 4}, {PatternSet::kQuick, 8, 2},
               {PatternSet::kFull, 1, 4},  {PatternSet::kFull, 4, 6},  {PatternSet::kFull, 8, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(SwitchingsPerRun(c.set, c.channel), c.switchings)
        << Name(c.set) << " relay " << c.channel;
  }
}

}  // namespace
}  // namespace kovit::record
