#pragma once

#include <optional>
#include <vector>

#include "quality/control_chart.h"

namespace kovit::quality {

// A channel of the known-good module drifting slower: an upward rule is broken at the latest
// run, and the latest runs sit well above the centre line, far enough to matter against the
// settle limit and not only against a quiet jig's small spread.
struct DriftWarning {
  int channel = 0;
  int point = 0;            // the latest point, where the warning stands
  Rule rule{};              // the first upward rule the latest point breaks
  double median_ms = 0;     // of the last points
  double threshold_ms = 0;  // what the median reached: centre + the margin
  ChartLimits limits;
};

// How a warning is judged; the defaults are the station's.
struct WarningRules {
  int median_points = 8;
  double sigmas = 3;          // the median at least this many sigma-hat above the centre...
  double limit_share = 0.05;  // ...and at least this share of the settle limit
  ChartRules chart;
};

// The warning standing at the series' latest point, if any. The median takes the last
// points of the latest segment only (a restart leaves the old jig behind).
std::optional<DriftWarning> WarningOf(int channel, const std::vector<ChartPoint>& points,
                                      double settle_limit_ms, const WarningRules& rules = {});

// One channel's series, for the warnings of a whole jig.
struct ChannelSeries {
  int channel = 0;
  std::vector<ChartPoint> points;
};
std::vector<DriftWarning> WarningsOf(const std::vector<ChannelSeries>& channels,
                                     double settle_limit_ms, const WarningRules& rules = {});

}  // namespace kovit::quality
