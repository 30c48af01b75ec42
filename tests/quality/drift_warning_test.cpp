// The station's drift warning against series worked by hand, all on Baseline(10, 0.576)
// (chart_series.h): centre 10.000 ms, sigma-hat 1.000 ms, the judged points from index 25.
// The warning needs an upward rule broken at the latest point and the median of the last 8
// points at least centre + max(3 sigma-hat, 5 % of the settle limit).
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "quality/drift_warning.h"
#include "tests/quality/chart_series.h"

namespace kovit::quality {
namespace {

using namespace testing;

// Slowing steadily: 25..32 = 11.5 12.5 12.8 13.1 13.3 13.6 13.9 14.2; median of the 8 =
// (13.1 + 13.3) / 2 = 13.2. At 32 (14.2) rule 1 breaks up (and 2, 3 and 4 too).
const std::vector<double> kSlowing{11.5, 12.5, 12.8, 13.1, 13.3, 13.6, 13.9, 14.2};
// Further gone: 13.8 14.0 14.1 14.3 14.4 14.6 14.7 14.9; median (14.3 + 14.4) / 2 = 14.35.
const std::vector<double> kWorn{13.8, 14.0, 14.1, 14.3, 14.4, 14.6, 14.7, 14.9};

TEST(DriftWarning, NeedsTheMedianWellAboveTheCentre) {
  const struct {
    const char* name;
    std::vector<double> after;
    double settle_limit;
    std::optional<double> median;  // of a warning; none: no warning
    double threshold;
    Rule rule;
  } cases[] = {
      // Limit 30: margin max(3 * 1, 0.05 * 30 = 1.5) = 3, threshold 13.0; 13.2 >= 13.0.
      {"median past 3 sigma", kSlowing, 30, 13.2, 13.0, Rule::kBeyond3Sigma},
      // 11.5 12.5 12.8 12.6 12.7 12.9 12.4 12.2: at 32 (12.2) rule 2 breaks up (12.9 12.4
      // 12.2 all above 12) but the median (12.5 + 12.6) / 2 = 12.55 < 13.0.
      {"rule broken, median short",
       {11.5, 12.5, 12.8, 12.6, 12.7, 12.9, 12.4, 12.2},
       30,
       std::nullopt,
       0,
       {}},
      // Limit 100: margin max(3, 5) = 5, threshold 15.0; 13.2 < 15: the spread is small
      // against what the limit allows.
      {"median short of 5 % of a wide limit", kSlowing, 100, std::nullopt, 0, {}},
      // Limit 80: margin max(3, 4) = 4, threshold 14.0; 14.35 >= 14.0.
      {"median past 5 % of the limit", kWorn, 80, 14.35, 14.0, Rule::kBeyond3Sigma},
      // Seven at 13.5, then 9.5: median (13.5 + 13.5) / 2 = 13.5 >= 13, but the latest point
      // is back inside and below the centre: no upward rule breaks at it.
      {"back inside at the latest run",
       {13.5, 13.5, 13.5, 13.5, 13.5, 13.5, 13.5, 9.5},
       30,
       std::nullopt,
       0,
       {}},
      // Eight at 6.5: rules 1 to 4 break downward only; a faster relay is no wear.
      {"drifting faster", {6.5, 6.5, 6.5, 6.5, 6.5, 6.5, 6.5, 6.5}, 30, std::nullopt, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto points = Points(Then(Baseline(10, kUnitSwing), c.after), 0.1);
    const auto warning = WarningOf(5, points, c.settle_limit);
    ASSERT_EQ(warning.has_value(), c.median.has_value());
    if (!warning) continue;
    EXPECT_EQ(warning->channel, 5);
    EXPECT_EQ(warning->point, 32);
    EXPECT_EQ(warning->rule, c.rule);
    EXPECT_NEAR(warning->median_ms, *c.median, 1e-9);
    EXPECT_NEAR(warning->threshold_ms, c.threshold, 1e-9);
  }
}

// Of a jig's channels only the drifting one is named.
TEST(DriftWarning, NamesTheDriftingChannel) {
  const auto steady = Points(Then(Baseline(10, kUnitSwing), {10.2, 9.8, 10.1, 9.9}), 0.1);
  const auto drifting = Points(Then(Baseline(10, kUnitSwing), kSlowing), 0.1);
  const auto warnings = WarningsOf({{3, steady}, {5, drifting}, {7, steady}}, 30);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].channel, 5);
}

}  // namespace
}  // namespace kovit::quality
