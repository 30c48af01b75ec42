#pragma once

#include <optional>
#include <vector>

namespace kovit::quality {

// One run's settle time of one channel, in run order.
struct ChartPoint {
  double value_ms = 0;
  // The settle time's resolution in that run (the poll round trip): a chart cannot see
  // spread finer than its readings.
  double resolution_ms = 0;
  // The jig was serviced, or its known-good module replaced, before this run: what came
  // before says nothing of the jig from here on, and a new baseline starts with this point.
  bool restart = false;
};

// The Western Electric rules, numbered as the quality engineer knows them.
enum class Rule {
  kBeyond3Sigma = 1,        // one point beyond 3 sigma
  kTwoOfThreeBeyond2Sigma,  // two of three beyond 2 sigma on the same side
  kFourOfFiveBeyond1Sigma,  // four of five beyond 1 sigma on the same side
  kEightOnOneSide,          // eight in a row on one side of the centre line
};
enum class Side { kUp, kDown };
// "one point beyond 3 sigma", …, as the rules above say.
const char* Name(Rule rule);

// A rule broken, at the point (index into the series) where the excursion began.
struct RuleBreak {
  int point = 0;
  Rule rule = Rule::kBeyond3Sigma;
  Side side = Side::kUp;

  bool operator==(const RuleBreak&) const = default;
};

// The centre line and limits of the points from `first` on (until the next restart), set by
// the baseline: the first points after a restart, or of the whole series.
struct ChartLimits {
  int first = 0;
  double centre_ms = 0;
  double sigma_ms = 0;  // sigma-hat
  double upper_ms = 0;  // centre + 3 sigma
  double lower_ms = 0;  // centre - 3 sigma
};

// How a chart is set up; the defaults are the station's.
struct ChartRules {
  int baseline_points = 25;
  // Below this sigma-hat a quiet jig would make every small wobble an alarm.
  double sigma_floor_ms = 0.25;
};

// An individuals chart of a series in run order. Each segment (from the start or a restart)
// gets its limits from its baseline once the baseline is complete; a segment still short of
// one has none. The rules judge the points after the baseline against that segment's limits,
// each rule's window taking only those points. A rule is reported once per excursion: at the
// first point that breaks it, not again while the points after keep breaking it on the same
// side, and again only after a point that does not.
struct ControlChart {
  std::vector<ChartLimits> limits;  // one per segment whose baseline is complete
  std::vector<RuleBreak> breaks;    // in point order; rules in order at one point
  // The rules the last point breaks, on their side: the excursions still going on, each
  // with the point where it began.
  std::vector<RuleBreak> breaking_at_last;
};

// sigma-hat of a baseline: the mean moving range / 1.128, but never below the resolution's
// own spread (resolution / sqrt 12) nor the floor.
double SigmaOf(const std::vector<ChartPoint>& baseline, const ChartRules& rules = {});

ControlChart ChartOf(const std::vector<ChartPoint>& points, const ChartRules& rules = {});

}  // namespace kovit::quality
