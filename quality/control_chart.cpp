#include "quality/control_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "quality/median.h"

namespace kovit::quality {

namespace {

// d2 for moving ranges of two points: the mean range of two normal draws in sigmas.
constexpr double kD2 = 1.128;

// Closer to the centre line than this, in sigmas, a point is on it: the centre is a mean
// summed in floating point, and a channel that reads the same in every run would otherwise
// lie a hair to one side of it, eight in a row.
constexpr double kOnTheLine = 1e-9;

// Where a point lies, in sigmas from the centre line, on one side.
double Sigmas(double value, const ChartLimits& limits, Side side) {
  const double off = (value - limits.centre_ms) / limits.sigma_ms;
  if (std::abs(off) < kOnTheLine) return 0;
  return side == Side::kUp ? off : -off;
}

// Whether the monitored points up to `last` (a window from `from`) break the rule on `side`.
// Windows shorter than the rule's, early in the monitoring, count what they have.
bool Breaks(Rule rule, Side side, const std::vector<ChartPoint>& points, int from, int last,
            const ChartLimits& limits) {
  const auto beyond = [&](int i, double sigmas) {
    return Sigmas(points[i].value_ms, limits, side) > sigmas;
  };
  const auto count_beyond = [&](int window, double sigmas) {
    int count = 0;
    for (int i = std::max(from, last - window + 1); i <= last; ++i) count += beyond(i, sigmas);
    return count;
  };
  switch (rule) {
    case Rule::kBeyond3Sigma:
      return beyond(last, 3);
    case Rule::kTwoOfThreeBeyond2Sigma:
      return beyond(last, 2) && count_beyond(3, 2) >= 2;
    case Rule::kFourOfFiveBeyond1Sigma:
      return beyond(last, 1) && count_beyond(5, 1) >= 4;
    case Rule::kEightOnOneSide:
      return last - from + 1 >= 8 && count_beyond(8, 0) == 8;
  }
  return false;
}

constexpr std::array kRules{Rule::kBeyond3Sigma, Rule::kTwoOfThreeBeyond2Sigma,
                            Rule::kFourOfFiveBeyond1Sigma, Rule::kEightOnOneSide};
constexpr std::array kSides{Side::kUp, Side::kDown};

}  // namespace

const char* Name(Rule rule) {
  switch (rule) {
    case Rule::kBeyond3Sigma:
      return "one point beyond 3 sigma";
    case Rule::kTwoOfThreeBeyond2Sigma:
      return "two of three beyond 2 sigma";
    case Rule::kFourOfFiveBeyond1Sigma:
      return "four of five beyond 1 sigma";
    case Rule::kEightOnOneSide:
      break;
  }
  return "eight in a row on one side";
}

double SigmaOf(const std::vector<ChartPoint>& baseline, const ChartRules& rules) {
  double ranges = 0;
  for (std::size_t i = 1; i < baseline.size(); ++i) {
    ranges += std::abs(baseline[i].value_ms - baseline[i - 1].value_ms);
  }
  const double moving = baseline.size() > 1 ? ranges / (baseline.size() - 1) / kD2 : 0;
  std::vector<double> resolutions;
  for (const ChartPoint& p : baseline) resolutions.push_back(p.resolution_ms);
  const double readings = MedianOf(resolutions) / std::sqrt(12.0);
  return std::max({moving, readings, rules.sigma_floor_ms});
}

ControlChart ChartOf(const std::vector<ChartPoint>& points, const ChartRules& rules) {
  ControlChart chart;
  const int count = static_cast<int>(points.size());
  int segment = 0;
  while (segment < count) {
    int end = segment + 1;
    while (end < count && !points[end].restart) ++end;
    const int monitored = segment + rules.baseline_points;
    if (monitored <= end && rules.baseline_points > 0) {
      const std::vector<ChartPoint> baseline(points.begin() + segment, points.begin() + monitored);
      ChartLimits limits;
      limits.first = segment;
      limits.centre_ms =
          std::accumulate(baseline.begin(), baseline.end(), 0.0,
                          [](double sum, const ChartPoint& p) { return sum + p.value_ms; }) /
          baseline.size();
      limits.sigma_ms = SigmaOf(baseline, rules);
      limits.upper_ms = limits.centre_ms + 3 * limits.sigma_ms;
      limits.lower_ms = limits.centre_ms - 3 * limits.sigma_ms;
      chart.limits.push_back(limits);
      for (const Rule rule : kRules) {
        for (const Side side : kSides) {
          bool breaking = false;
          int began = 0;
          for (int i = monitored; i < end; ++i) {
            const bool now = Breaks(rule, side, points, monitored, i, limits);
            if (now && !breaking) {
              began = i;
              chart.breaks.push_back({i, rule, side});
            }
            if (now && i == count - 1) chart.breaking_at_last.push_back({began, rule, side});
            breaking = now;
          }
        }
      }
    }
    segment = end;
  }
  std::stable_sort(chart.breaks.begin(), chart.breaks.end(),
                   [](const RuleBreak& a, const RuleBreak& b) { return a.point < b.point; });
  return chart;
}

}  // namespace kovit::quality
