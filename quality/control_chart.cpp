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

// Where a point lies, in sigmas from the centre line (above it positive).
double Sigmas(double value, const ChartLimits& limits) {
  const double off = (value - limits.centre_ms) / limits.sigma_ms;
  return std::abs(off) < kOnTheLine ? 0 : off;
}

// A segment's monitored points seen from one side of the centre line: how far each lies out
// on that side, and how many before each lie beyond 0, 1 and 2 sigmas, so that every rule's
// window is counted at once.
class SideOfLine {
 public:
  SideOfLine(const std::vector<double>& sigmas, Side side) : sigmas_(sigmas), side_(side) {
    for (int limit = 0; limit < kCounted; ++limit) {
      std::vector<int>& before = before_[limit];
      before.assign(sigmas.size() + 1, 0);
      for (std::size_t i = 0; i < sigmas.size(); ++i) {
        before[i + 1] = before[i] + Beyond(static_cast<int>(i), limit);
      }
    }
  }

  // Whether the points up to `last` break the rule. Windows shorter than the rule's, early in
  // the monitoring, count what they have.
  bool Breaks(Rule rule, int last) const {
    switch (rule) {
      case Rule::kBeyond3Sigma:
        return Beyond(last, 3);
      case Rule::kTwoOfThreeBeyond2Sigma:
        return Beyond(last, 2) && CountBeyond(last, 3, 2) >= 2;
      case Rule::kFourOfFiveBeyond1Sigma:
        return Beyond(last, 1) && CountBeyond(last, 5, 1) >= 4;
      case Rule::kEightOnOneSide:
        return last + 1 >= 8 && CountBeyond(last, 8, 0) == 8;
    }
    return false;
  }

 private:
  static constexpr int kCounted = 3;  // beyond 0, 1 and 2 sigmas

  bool Beyond(int i, int limit) const {
    return (side_ == Side::kUp ? sigmas_[i] : -sigmas_[i]) > limit;
  }
  // Of the `window` points that end at `last`, how many lie beyond `limit` sigmas.
  int CountBeyond(int last, int window, int limit) const {
    const std::vector<int>& before = before_[limit];
    return before[last + 1] - before[std::max(0, last - window + 1)];
  }

  const std::vector<double>& sigmas_;
  Side side_;
  std::array<std::vector<int>, kCounted> before_;
};

constexpr std::array kRules{Rule::kBeyond3Sigma, Rule::kTwoOfThreeBeyond2Sigma,
                            Rule::kFourOfFiveBeyond1Sigma, Rule::kEightOnOneSide};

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
      // Each point's place once, for the eight rules and sides that look at it.
      std::vector<double> sigmas;
      sigmas.reserve(static_cast<std::size_t>(end - monitored));
      for (int i = monitored; i < end; ++i) sigmas.push_back(Sigmas(points[i].value_ms, limits));
      const std::array sides{SideOfLine(sigmas, Side::kUp), SideOfLine(sigmas, Side::kDown)};
      for (const Rule rule : kRules) {
        for (const Side side : {Side::kUp, Side::kDown}) {
          const SideOfLine& seen = sides[side == Side::kUp ? 0 : 1];
          bool breaking = false;
          int began = 0;
          for (int i = monitored; i < end; ++i) {
            const bool now = seen.Breaks(rule, i - monitored);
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
