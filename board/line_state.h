#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

#include "finish/jig_standing.h"
#include "record/expected.h"
#include "store/results_store.h"

// The line now, as its board shows it: a value read from the store at one moment, and the
// rules that say what it means at the moment it is shown (how long ago, quiet or idle), so
// that a page made from it a minute later is still true.
namespace kovit::board {

struct StationState {
  store::StationLatest latest;
  QDate today;  // the station's local day when the state was read (its latest run's offset)
  // Its attempts of that day, by the yield's one definition; none on a day it made none.
  std::optional<store::DayYield> day;
  std::vector<store::FaultCount> top_faults;  // that day's, the most frequent first, up to 3
  finish::JigStanding jig;
};

struct LineState {
  QDateTime read_at;  // UTC
  std::vector<StationState> stations;
  std::vector<store::WarningInForce> warnings;
  std::vector<store::RunSeen> latest_fails;  // newest first
};

inline constexpr int kTopFaults = 3;
inline constexpr int kLatestFails = 10;

// The station's local day at `now`, by the offset its latest run was started with.
QDate TodayOf(const store::StationLatest& latest, const QDateTime& now);

Expected<LineState> LineStateIn(store::ResultsStore& store, const QDateTime& now);

// Whether a state read earlier still says today what it said: no station's day has turned.
bool StillToday(const LineState& state, const QDateTime& now);

// What a station is doing at `now`: testing (a run within `quiet_after`), quiet (none for that
// long while another station ran within it: a station that stopped), or idle (the whole line
// rests).
enum class Activity { kTesting, kQuiet, kIdle };
Activity ActivityOf(const LineState& state, const StationState& station, const QDateTime& now,
                    std::chrono::minutes quiet_after);

}  // namespace kovit::board
