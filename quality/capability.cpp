/*
 * Reduces a channel's settle times to a summary, then judges that summary against an upper limit.
 * CapabilityOf either gives a reason for having no indices or fills both indices, the mark and the
 * drift flag. Name, DriftName and Why turn those results into text.
 */
#include "quality/capability.h"

#include <algorithm>
#include <cmath>

namespace kovit::quality {

namespace {

// Settle times are kept to the microsecond: a spread below that is none.
constexpr double kNoSpreadMs = 1e-6;

}  // namespace

SettleSummary SettleSummaryOf(const std::vector<double>& in_run_order) {
  SettleSummary summary;
  summary.units = static_cast<int>(in_run_order.size());
  if (in_run_order.empty()) return summary;
  double sum = 0;
  for (const double x : in_run_order) sum += x;
  summary.mean = sum / summary.units;
  for (const double x : in_run_order) {
    summary.squared_deviations += (x - summary.mean) * (x - summary.mean);
  }
  // Order matters here: 10, 12, 11 gives (2 + 1) / 2 = 1.5, while sorted times would give 1. A
  // single run leaves the range unset.
  if (summary.units > 1) {
    double ranges = 0;
    for (std::size_t i = 1; i < in_run_order.size(); ++i) {
      ranges += std::abs(in_run_order[i] - in_run_order[i - 1]);
    }
    summary.mean_moving_range = ranges / (summary.units - 1);
  }
  return summary;
}

Capability CapabilityOf(const SettleSummary& summary, double upper_limit_ms,
                        double coarsest_resolution_ms) {
  Capability capability;
  // Tested first, so a single run polled too coarsely reports the resolution as its reason.
  if (coarsest_resolution_ms > kCoarsestResolutionShare * upper_limit_ms) {
    capability.none = NoCapability::kResolution;
    return capability;
  }
  if (summary.units < 2 || !summary.mean_moving_range) {
    capability.none = NoCapability::kOneRun;
    return capability;
  }
  const double s = std::sqrt(summary.squared_deviations / (summary.units - 1));
  const double within = *summary.mean_moving_range / kD2;
  // Both values are divisors below, so neither may be near zero.
  if (s < kNoSpreadMs || within < kNoSpreadMs) {
    capability.none = NoCapability::kNoSpread;
    return capability;
  }
  // Negative when the mean is past the limit, which makes both indices negative and the mark kAct.
  const double room = upper_limit_ms - summary.mean;
  capability.cpk = room / (3 * within);
  capability.ppk = room / (3 * s);
  // With limit 30, mean 20, within 2 and s 3, Cpk is 1.67 and Ppk 1.11, so the mark is kWatch.
  const double lower = std::min(*capability.cpk, *capability.ppk);
  capability.mark = lower < kActBelow     ? Mark::kAct
                    : lower < kWatchBelow ? Mark::kWatch
                                          : Mark::kNone;
  capability.drifting = summary.units >= kDriftingFromRuns && s >= kDriftingRatio * within;
  return capability;
}

const char* Name(Mark mark) {
  switch (mark) {
    case Mark::kWatch:
      return "watch";
    case Mark::kAct:
      return "act";
    case Mark::kNone:
      break;
  }
  return "";
}

const char* DriftName(bool drifting) {
  return drifting ? "drifting" : "";
}

QString Why(NoCapability none, double coarsest_resolution_ms) {
  switch (none) {
    case NoCapability::kOneRun:
      return "— one run";
    case NoCapability::kNoSpread:
      return "— no spread";
    case NoCapability::kResolution:
      return QString("cannot tell (resolution %1 ms)")
          .arg(QString::number(coarsest_resolution_ms, 'g', 4));
    case NoCapability::kNone:
      break;
  }
  return {};
}

}  // namespace kovit::quality
