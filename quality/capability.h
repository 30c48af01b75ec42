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
// Below these the channel is to be watched, and below the second acted on: the lower of Cpk
// and Ppk, so that a trend, which the run-to-run σ̂ cannot see, marks it as its spread does.
inline constexpr double kWatchBelow = 1.33;
inline constexpr double kActBelow = 1.0;
// A group is drifting (not in statistical control) when its overall s is this many times its
// σ̂ within, Ppk that far below Cpk: the runs move more over the period than from one run to
// the next, a trend or a shift rather than scatter. Judged from this many runs on, where a
// steady process of normal scatter gets that far by chance in about 1 group of 270 (1 of 600
// at 25 runs, hardly ever past 30); fewer runs spread too much by chance to tell (1 of 40 at
// 10 runs).
inline constexpr double kDriftingRatio = 1.5;
inline constexpr int kDriftingFromRuns = 20;

enum class Mark { kNone, kWatch, kAct };
// Why a group has no capability: a single run, no spread, a poll too coarse.
enum class NoCapability { kNone, kOneRun, kNoSpread, kResolution };

struct Capability {
  std::optional<double> cpk;  // (limit − mean) / (3 σ̂ within), σ̂ = mean moving range / d2
  std::optional<double> ppk;  // (limit − mean) / (3 s), s over all the runs (n − 1)
  NoCapability none = NoCapability::kNone;
  Mark mark = Mark::kNone;  // by the lower of the two
  bool drifting = false;    // s ≥ kDriftingRatio σ̂ within, over kDriftingFromRuns runs or more
};

// The settle limit is an upper limit only: a channel cannot settle too soon. The coarsest
// poll resolution of the group's runs decides whether they can tell at all.
Capability CapabilityOf(const SettleSummary& summary, double upper_limit_ms,
                        double coarsest_resolution_ms);

// "watch", "act", "" for none.
const char* Name(Mark mark);
// "drifting", "" for a group that is not (or has too few runs to tell).
const char* DriftName(bool drifting);
// "—" with why there is none ("— one run", "— no spread", "cannot tell (resolution 4 ms)"),
// or empty when there is a capability.
QString Why(NoCapability none, double coarsest_resolution_ms);

}  // namespace kovit::quality
