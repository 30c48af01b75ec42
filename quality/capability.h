#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace kovit::quality {

// One channel's settle times over a group of runs, as capability needs them: how many runs,
// their mean, the sum of their squared deviations from it, and the mean moving range of the
// runs in run order (none for a single run). The store's query works these out in SQL;
// SettleSummaryOf works them out from the times themselves.
struct SettleSummary {
  int units = 0;
  double mean = 0;
  double squared_deviations = 0;
  std::optional<double> mean_moving_range;
};
SettleSummary SettleSummaryOf(const std::vector<double>& in_run_order);

// d2 for subgroups of two: what turns a mean moving range into a σ within.
inline constexpr double kD2 = 1.128;
// A poll that coarse against the limit (past this share of it) cannot tell the spread of a
// settle time: its steps are the poll's.
inline constexpr double kCoarsestResolutionShare = 0.10;
// Below these Cpk the channel is to be watched, and below the second acted on.
inline constexpr double kWatchBelow = 1.33;
inline constexpr double kActBelow = 1.0;

enum class Mark { kNone, kWatch, kAct };
// Why a group has no capability: a single run, no spread, a poll too coarse.
enum class NoCapability { kNone, kOneRun, kNoSpread, kResolution };

struct Capability {
  std::optional<double> cpk;  // (limit − mean) / (3 σ̂ within), σ̂ = mean moving range / d2
  std::optional<double> ppk;  // (limit − mean) / (3 s), s over all the runs (n − 1)
  NoCapability none = NoCapability::kNone;
  Mark mark = Mark::kNone;
};

// The settle limit is an upper limit only: a channel cannot settle too soon. The coarsest
// poll resolution of the group's runs decides whether they can tell at all.
Capability CapabilityOf(const SettleSummary& summary, double upper_limit_ms,
                        double coarsest_resolution_ms);

// "watch", "act", "" for none.
const char* Name(Mark mark);
// "—" with why there is none ("— one run", "— no spread", "cannot tell (resolution 4 ms)"),
// or empty when there is a capability.
QString Why(NoCapability none, double coarsest_resolution_ms);

}  // namespace kovit::quality
