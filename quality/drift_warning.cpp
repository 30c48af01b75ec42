/*
 * Warns of a channel only when two tests agree: its control chart has an upward rule broken at the
 * last point, and the median of its latest points reaches a threshold above the centre line.
 * WarningsOf applies this to each series and keeps the order of the channels.
 */
#include "quality/drift_warning.h"

#include <algorithm>

#include "quality/median.h"

namespace kovit::quality {

std::optional<DriftWarning> WarningOf(int channel, const std::vector<ChartPoint>& points,
                                      double settle_limit_ms, const WarningRules& rules) {
  if (points.empty()) return std::nullopt;
  const ControlChart chart = ChartOf(points, rules.chart);
  // ChartOf fills this list rule by rule, so the first upward entry is the lowest-numbered rule.
  const auto upward = std::find_if(chart.breaking_at_last.begin(), chart.breaking_at_last.end(),
                                   [](const RuleBreak& b) { return b.side == Side::kUp; });
  if (upward == chart.breaking_at_last.end()) return std::nullopt;
  // A rule breaks at the last point only when its segment has limits: the last ones.
  const ChartLimits& limits = chart.limits.back();
  const int count = static_cast<int>(points.size());
  // Soon after the baseline this window still includes some of the baseline's own points.
  const int from = std::max(limits.first, count - rules.median_points);
  std::vector<double> last;
  for (int i = from; i < count; ++i) last.push_back(points[i].value_ms);
  const double median = MedianOf(last);
  // The larger margin decides: with the default rules, sigma 0.25 and a limit of 20 ms, max(0.75,
  // 1.0) asks for 1.0 ms above the centre.
  const double margin =
      std::max(rules.sigmas * limits.sigma_ms, rules.limit_share * settle_limit_ms);
  const double threshold = limits.centre_ms + margin;
  if (median < threshold) return std::nullopt;
  return DriftWarning{channel, count - 1, upward->rule, median, threshold, limits};
}

std::vector<DriftWarning> WarningsOf(const std::vector<ChannelSeries>& channels,
                                     double settle_limit_ms, const WarningRules& rules) {
  std::vector<DriftWarning> warnings;
  for (const ChannelSeries& series : channels) {
    if (auto warning = WarningOf(series.channel, series.points, settle_limit_ms, rules)) {
      warnings.push_back(*warning);
    }
  }
  return warnings;
}

}  // namespace kovit::quality
