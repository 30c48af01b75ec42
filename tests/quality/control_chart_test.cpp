// The individuals chart against series worked by hand. Unless a row says otherwise the
// baseline is Baseline(10, 0.576) (chart_series.h): centre 10.000 ms, sigma-hat 1.000 ms, so
//   3 sigma: 13 / 7    2 sigma: 12 / 8    1 sigma: 11 / 9
// and the points it judges start at index 25.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "quality/control_chart.h"
#include "tests/quality/chart_series.h"

namespace kovit::quality {

void PrintTo(const RuleBreak& b, std::ostream* os) {
  *os << "{point " << b.point << ", rule " << static_cast<int>(b.rule) << ", "
      << (b.side == Side::kUp ? "up" : "down") << "}";
}

namespace {

using namespace testing;
constexpr Side kUp = Side::kUp;
constexpr Side kDown = Side::kDown;
constexpr Rule k1 = Rule::kBeyond3Sigma;
constexpr Rule k2 = Rule::kTwoOfThreeBeyond2Sigma;
constexpr Rule k3 = Rule::kFourOfFiveBeyond1Sigma;
constexpr Rule k4 = Rule::kEightOnOneSide;

// sigma-hat = max(mean moving range / 1.128, resolution / sqrt 12, 0.25 ms).
TEST(ChartSigma, TakesTheLargestOfSpreadResolutionAndFloor) {
  const struct {
    const char* name;
    double swing;
    double resolution;
    double sigma;
  } cases[] = {
      // Moving range: 1.128 / 1.128 = 1.000; resolution 0.1 / 3.4641 = 0.0289; floor 0.25.
      {"spread", kUnitSwing, 0.1, 1.0},
      // A quiet jig, swing 0.01: moving range 47 * 0.01 / 24 = 0.019583, / 1.128 = 0.017361;
      // resolution 0.05 / 3.4641 = 0.014434; the floor 0.25 wins.
      {"quiet jig: floor", 0.01, 0.05, 0.25},
      // The same jig read coarsely: 1.2 / sqrt 12 = 0.346410 beats the floor.
      {"coarse readings", 0.01, 1.2, 0.346410},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(SigmaOf(Points(Baseline(10, c.swing), c.resolution)), c.sigma, 1e-6);
  }
}

struct ChartCase {
  const char* name;
  std::vector<double> values;
  std::vector<int> restarts;
  double resolution;
  std::vector<ChartLimits> limits;  // first, centre, sigma (the 3 sigma lines follow)
  std::vector<RuleBreak> breaks;
};

const std::vector<ChartCase>& ChartCases() {
  static const std::vector<ChartCase> cases{
      // Quiet jig (swing 0.01, resolution 0.05): sigma-hat floored at 0.25, lines at
      // 10 +- 0.25 / 0.5 / 0.75. Every later point lies within 0.2 ms of the centre, inside
      // 1 sigma, on alternating sides: nothing. Unfloored, sigma-hat 0.017361 would put
      // 10.20 at 11.5 sigma, beyond 3.
      {"quiet jig: no alarms",
       Then(Baseline(10, 0.01), {10.20, 9.80, 10.10, 9.90, 10.20, 9.85, 10.15, 9.95}),
       {},
       0.05,
       {{0, 10, 0.25}},
       {}},
      // A channel that reads 7.4 ms in every run: every point on the centre line, on neither
      // side of it. Summed in floating point, 25 × 7.4 / 25 comes out a hair above 7.4, and
      // the points after the baseline were "eight in a row below".
      {"a channel that never moves: on the centre line, no side",
       std::vector<double>(36, 7.4),
       {},
       1.15,
       {{0, 7.4, 1.15 / std::sqrt(12.0)}},
       {}},
      // 25: 10.5 (0.5 s)  26: 13.5 beyond 13 -> rule 1 up  27: 10.2  28: 9.7  29: 10.3.
      // Rule 2 at 26 sees one point beyond 12; rule 3 one beyond 11; at most 3 in a row up.
      {"rule 1 once",
       Then(Baseline(10, kUnitSwing), {10.5, 13.5, 10.2, 9.7, 10.3}),
       {},
       0.1,
       {{0, 10, 1}},
       {{26, k1, kUp}}},
      // 25: 10.5  26: 7.6 (below 8, above 7)  27: 9.5  28: 7.5 -> window 26..28 has 7.6 and
      // 7.5 below 8 and 28 itself is: rule 2 down at 28. Neither is below 7; below 9 only
      // two points; the longest run below centre is 26..28.
      {"rule 2 once",
       Then(Baseline(10, kUnitSwing), {10.5, 7.6, 9.5, 7.5, 10.4}),
       {},
       0.1,
       {{0, 10, 1}},
       {{28, k2, kDown}}},
      // 25: 9.6  26: 11.3  27: 11.5  28: 10.4  29: 11.4  30: 11.6  31: 9.2  32: 10.1.
      // At 29 the window 25..29 has three above 11; at 30 the window 26..30 has four and 30
      // is above: rule 3 up at 30. 31 is back inside. None above 12; at most 5 in a row up;
      // 9.2 is not below 9.
      {"rule 3 once",
       Then(Baseline(10, kUnitSwing), {9.6, 11.3, 11.5, 10.4, 11.4, 11.6, 9.2, 10.1}),
       {},
       0.1,
       {{0, 10, 1}},
       {{30, k3, kUp}}},
      // 25: 10.4, then 26..33 below 10: the eighth, 33, breaks rule 4 down; 34 (9.6) is the
      // same run going on, not reported again; 35 (10.6) ends it. None below 9.
      {"rule 4 once, its run reported once",
       Then(Baseline(10, kUnitSwing),
            {10.4, 9.5, 9.8, 9.3, 9.9, 9.6, 9.7, 9.4, 9.8, 9.6, 10.6, 9.5}),
       {},
       0.1,
       {{0, 10, 1}},
       {{33, k4, kDown}}},
      // 25: 10.2  26: 13.5  27: 14.0  28: 13.2  29: 10.1  30: 13.4
      // rule 1: 26, 27, 28 beyond 13 -> once, at 26; 29 inside; 30 beyond again -> at 30.
      // rule 2: 27 (window 25..27: 13.5, 14.0) -> at 27; 28 goes on; 29 is not beyond 12;
      //         30 (window 28..30: 13.2, 13.4) -> at 30.
      // rule 3: 28 (window 25..28: three above 11), 29 not above; 30 (window 26..30: four
      //         above 11) -> at 30.
      // rule 4: six in a row above, no more.
      {"an excursion is reported once, a new one again",
       Then(Baseline(10, kUnitSwing), {10.2, 13.5, 14.0, 13.2, 10.1, 13.4}),
       {},
       0.1,
       {{0, 10, 1}},
       {{26, k1, kUp}, {27, k2, kUp}, {30, k1, kUp}, {30, k2, kUp}, {30, k3, kUp}}},
      // 0..24 baseline at 10; 25..27 inside; the jig serviced before 28: 28..52 a new
      // baseline at 15 (Baseline(15, 0.576): centre 15, sigma-hat 1), 53: 15.4, 54: 18.5
      // beyond 18 -> rule 1 up at 54; 55: 15.2. Against the old lines every point from 28 on
      // would be beyond 13.
      {"a restart starts a new baseline",
       Then(Then(Then(Baseline(10, kUnitSwing), {10.3, 9.8, 10.1}), Baseline(15, kUnitSwing)),
            {15.4, 18.5, 15.2}),
       {28},
       0.1,
       {{0, 10, 1}, {28, 15, 1}},
       {{54, k1, kUp}}},
      // A restart at 26 followed by ten points at 20: the new segment's baseline is not
      // complete, so it has no lines and nothing is judged; the old lines no longer apply.
      {"a baseline still short judges nothing",
       Then(Baseline(10, kUnitSwing), {10.3, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20}),
       {26},
       0.1,
       {{0, 10, 1}},
       {}},
  };
  return cases;
}

void PrintTo(const ChartCase& c, std::ostream* os) {
  *os << c.name;
}

class Chart : public ::testing::TestWithParam<ChartCase> {};

TEST_P(Chart, HasTheHandWorkedLinesAndBreaks) {
  const ChartCase& c = GetParam();
  const ControlChart chart = ChartOf(Points(c.values, c.resolution, c.restarts));
  ASSERT_EQ(chart.limits.size(), c.limits.size());
  for (std::size_t i = 0; i < c.limits.size(); ++i) {
    SCOPED_TRACE("segment " + std::to_string(i));
    EXPECT_EQ(chart.limits[i].first, c.limits[i].first);
    EXPECT_NEAR(chart.limits[i].centre_ms, c.limits[i].centre_ms, 1e-9);
    EXPECT_NEAR(chart.limits[i].sigma_ms, c.limits[i].sigma_ms, 1e-9);
    EXPECT_NEAR(chart.limits[i].upper_ms, c.limits[i].centre_ms + 3 * c.limits[i].sigma_ms, 1e-9);
    EXPECT_NEAR(chart.limits[i].lower_ms, c.limits[i].centre_ms - 3 * c.limits[i].sigma_ms, 1e-9);
  }
  EXPECT_EQ(chart.breaks, c.breaks);
}

INSTANTIATE_TEST_SUITE_P(WorkedByHand, Chart, ::testing::ValuesIn(ChartCases()),
                         [](const auto& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           }
                           return name;
                         });

// The excursions still going on at the last point, each named by where it began: what the
// warning reads. Rows on the excursion series above, cut short.
TEST(ChartLastPoint, NamesTheExcursionsStillGoingOn) {
  const auto base = Baseline(10, kUnitSwing);
  const struct {
    const char* name;
    std::vector<double> after;
    std::vector<RuleBreak> going_on;
  } cases[] = {
      // Ending at 28 (13.2): rule 1 since 26, rule 2 since 27.
      {"inside an excursion", {10.2, 13.5, 14.0, 13.2}, {{26, k1, kUp}, {27, k2, kUp}}},
      // Ending at 29 (10.1): back inside, nothing goes on.
      {"back inside", {10.2, 13.5, 14.0, 13.2, 10.1}, {}},
      // The baseline alone: nothing judged.
      {"no point judged yet", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChartOf(Points(Then(base, c.after), 0.1)).breaking_at_last, c.going_on);
  }
}

}  // namespace
}  // namespace kovit::quality
