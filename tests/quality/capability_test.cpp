// Capability of a channel's settle times against the settle limit, checked against figures
// worked by hand (below), never against the code's own output.
#include "quality/capability.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace kovit::quality {
namespace {

// Worked by hand (d2 = 1.128; Cpk = (USL − mean) / (3 · MR̄ / d2); Ppk = (USL − mean) / (3 s)):
//
// Normal-ish: 10 12 11 13 9 11 ms, USL 18 ms.
//   mean = 66 / 6 = 11; deviations −1 1 0 2 −2 0, squares sum 10; s = √(10 / 5) = 1.414214.
//   moving ranges 2 1 2 4 2 = 11, MR̄ = 11 / 5 = 2.2; σ̂ = 2.2 / 1.128 = 1.950355.
//   Cpk = 7 / (3 · 1.950355) = 7 · 1.128 / 6.6 = 1.196364 (< 1.33: watch);
//   Ppk = 7 / (3 · 1.414214) = 7 / 4.242641 = 1.649916.
// The same against USL 30: Cpk = 19 · 1.128 / 6.6 = 3.247273; Ppk = 19 / 4.242641 = 4.478343.
//
// Skewed, one slow tail: 8 8 8 9 8 20 ms, USL 15 ms.
//   mean = 61 / 6 = 10.166667; Σx² = 737, Σ(x − mean)² = 737 − 61² / 6 = 116.833333;
//   s = √(116.833333 / 5) = 4.833908. Moving ranges 0 0 1 1 12 = 14, MR̄ = 2.8,
//   σ̂ = 2.8 / 1.128 = 2.482270.
//   Cpk = 4.833333 / 7.446809 = 0.649048 (< 1.0: act); Ppk = 4.833333 / 14.501724 = 0.333294.
//   (The run-to-run σ̂ misses the one slow run that s takes whole: Cpk ≫ Ppk.)
//
// One run: 12 ms: no spread can be told ("— one run").
// No spread: 12 12 12 12 ms: s = 0, MR̄ = 0 ("— no spread").
// Too coarse: 10 12 11 ms at a 3.5 ms poll, USL 30 ms: 3.5 > 3.0, a tenth of the limit
//   ("cannot tell (resolution 3.5 ms)"). At a 3.0 ms poll, exactly a tenth, it tells:
//   mean 11, squares 1 + 1 + 0 = 2, s = 1; MR̄ = (2 + 1) / 2 = 1.5, σ̂ = 1.329787;
//   Cpk = 19 / 3.989362 = 4.762667, Ppk = 19 / 3 = 6.333333.
//
// The mark takes the lower of Cpk and Ppk; a group of 20 runs or more whose s is at least 1.5
// times its σ̂ within is drifting (Ppk at most two thirds of Cpk):
// Trending, a relay wearing: 10.0 10.5 11.0 … 19.5 ms (20 runs, 0.5 ms apart), USL 18 ms.
//   mean = 14.75; deviations ±0.25, ±0.75, … ±4.75, squares sum 2 · 0.25² · (1² + 3² + … + 19²)
//   = 0.125 · 1330 = 166.25; s = √(166.25 / 19) = √8.75 = 2.958040. Every moving range 0.5,
//   σ̂ = 0.5 / 1.128 = 0.443262: s / σ̂ = 6.67, drifting.
//   Cpk = 3.25 · 1.128 / 1.5 = 2.444 (alone, no mark); Ppk = 3.25 / 8.874120 = 0.366234: act.
// The same against USL 30: Cpk = 15.25 · 1.128 / 1.5 = 11.468, Ppk = 15.25 / 8.874120 =
//   1.718480: no mark, and drifting still.
// The first 19 of them, USL 30: mean 14.5, squares 2 · 0.25 · (1² + … + 9²) = 142.5,
//   s = √(142.5 / 18) = 2.813657, σ̂ = 0.443262; Cpk = 15.5 · 1.128 / 1.5 = 11.656,
//   Ppk = 15.5 / 8.440971 = 1.836282; too few runs to call drifting.
// Steady, 20 runs: 10 12 10 12 … ms, USL 18 ms: mean 11, squares 20, s = √(20 / 19) =
//   1.025978; every moving range 2, σ̂ = 1.773050 (s / σ̂ = 0.58). Cpk = 7 / 5.319149 = 1.316
//   (watch, the lower), Ppk = 7 / 3.077935 = 2.274252.
struct Case {
  const char* name;
  std::vector<double> in_run_order;
  double upper_limit_ms;
  double resolution_ms;
  std::optional<double> cpk;
  std::optional<double> ppk;
  Mark mark;
  const char* why;  // shown where there is no capability
  bool drifting = false;
};

std::vector<double> Trending(int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(10 + 0.5 * i);
  return times;
}

std::vector<double> Steady(int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(i % 2 ? 12 : 10);
  return times;
}

TEST(Capability, AgainstFiguresWorkedByHand) {
  const std::vector<Case> cases = {
      {"normal-ish", {10, 12, 11, 13, 9, 11}, 18, 1.15, 1.196364, 1.649916, Mark::kWatch, ""},
      {"normal-ish, room", {10, 12, 11, 13, 9, 11}, 30, 1.15, 3.247273, 4.478343, Mark::kNone, ""},
      {"skewed", {8, 8, 8, 9, 8, 20}, 15, 1.15, 0.649048, 0.333294, Mark::kAct, ""},
      {"one run", {12}, 30, 1.15, std::nullopt, std::nullopt, Mark::kNone, "— one run"},
      {"no spread",
       {12, 12, 12, 12},
       30,
       1.15,
       std::nullopt,
       std::nullopt,
       Mark::kNone,
       "— no spread"},
      {"too coarse",
       {10, 12, 11},
       30,
       3.5,
       std::nullopt,
       std::nullopt,
       Mark::kNone,
       "cannot tell (resolution 3.5 ms)"},
      {"coarse, a tenth", {10, 12, 11}, 30, 3.0, 4.762667, 6.333333, Mark::kNone, ""},
      {"trending", Trending(20), 18, 1.15, 2.444, 0.366234, Mark::kAct, "", true},
      {"trending, room", Trending(20), 30, 1.15, 11.468, 1.718480, Mark::kNone, "", true},
      {"trending, 19 runs", Trending(19), 30, 1.15, 11.656, 1.836282, Mark::kNone, "", false},
      {"steady, 20 runs", Steady(20), 18, 1.15, 1.316, 2.274252, Mark::kWatch, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SettleSummary summary = SettleSummaryOf(c.in_run_order);
    const Capability capability = CapabilityOf(summary, c.upper_limit_ms, c.resolution_ms);
    ASSERT_EQ(capability.cpk.has_value(), c.cpk.has_value());
    ASSERT_EQ(capability.ppk.has_value(), c.ppk.has_value());
    if (c.cpk) {
      EXPECT_NEAR(*capability.cpk, *c.cpk, 5e-6);
    }
    if (c.ppk) {
      EXPECT_NEAR(*capability.ppk, *c.ppk, 5e-6);
    }
    EXPECT_EQ(capability.mark, c.mark);
    EXPECT_EQ(capability.drifting, c.drifting);
    EXPECT_EQ(Why(capability.none, c.resolution_ms).toStdString(), std::string(c.why));
  }
}

// The moving range follows the runs' order: the same times in another order are another
// run-to-run spread, while the overall s stays.
TEST(Capability, TheMovingRangeIsTakenInRunOrder) {
  // 9 10 11 11 12 13: moving ranges 1 1 0 1 1, MR̄ = 0.8, σ̂ = 0.709220; USL 30:
  // Cpk = 19 / 2.127660 = 8.930000; s = √2 as above, Ppk = 4.478343.
  const Capability sorted = CapabilityOf(SettleSummaryOf({9, 10, 11, 11, 12, 13}), 30, 1.15);
  ASSERT_TRUE(sorted.cpk && sorted.ppk);
  EXPECT_NEAR(*sorted.cpk, 8.93, 5e-6);
  EXPECT_NEAR(*sorted.ppk, 4.478343, 5e-6);
}

}  // namespace
}  // namespace kovit::quality
