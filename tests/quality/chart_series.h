#pragma once

#include <vector>

#include "quality/control_chart.h"

namespace kovit::quality::testing {

// A baseline of 25 points worked by hand: `centre`, then `centre + swing` and
// `centre - swing` by turns (12 of each).
//   mean = (centre + 12 (centre + swing) + 12 (centre - swing)) / 25 = centre
//   moving ranges: |swing| once, then 23 times 2 swing: sum = 47 swing, mean = 47 swing / 24
// With swing 0.576 the mean moving range is 47 * 0.576 / 24 = 27.072 / 24 = 1.128, and
// sigma-hat = 1.128 / 1.128 = 1.000 ms: limits at centre +- 1, 2 and 3 ms.
inline std::vector<double> Baseline(double centre, double swing) {
  std::vector<double> values{centre};
  for (int i = 1; i < 25; ++i) values.push_back(centre + (i % 2 == 1 ? swing : -swing));
  return values;
}
inline constexpr double kUnitSwing = 0.576;

inline std::vector<double> Then(std::vector<double> values, const std::vector<double>& more) {
  values.insert(values.end(), more.begin(), more.end());
  return values;
}

// The points of the values, each read with `resolution`, a restart before each index given.
inline std::vector<ChartPoint> Points(const std::vector<double>& values, double resolution,
                                      const std::vector<int>& restarts = {}) {
  std::vector<ChartPoint> points;
  for (const double v : values) points.push_back({v, resolution, false});
  for (const int i : restarts) points[i].restart = true;
  return points;
}

}  // namespace kovit::quality::testing
