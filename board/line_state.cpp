/*
 * Joins the store's separate answers (latest runs, yields, fault counts, jig standings) into one
 * LineState. Yields and faults are asked once per distinct station day, then looked up by day and
 * station, so further stations on the same day cost no further yield or fault query. The first
 * query that fails ends the read with its error, and no half-filled state comes out. StillToday
 * and ActivityOf ask the store nothing: they hold that state against a later clock.
 */
#include "board/line_state.h"

#include <algorithm>
#include <map>
#include <set>

#include "finish/jig_hold.h"

namespace kovit::board {

namespace {

QDateTime StartOf(const store::StationLatest& latest) {
  return QDateTime::fromString(latest.started_utc, Qt::ISODateWithMs);
}

}  // namespace

QDate TodayOf(const store::StationLatest& latest, const QDateTime& now) {
  // A run started at +02:00 puts 23:30 UTC on the next day, 01:30 local. A start that cannot be
  // read falls back to the UTC day.
  const QDateTime local = QDateTime::fromString(latest.started_local, Qt::ISODateWithMs);
  const int offset = local.isValid() ? local.offsetFromUtc() : 0;
  return now.toUTC().addSecs(offset).date();
}

Expected<LineState> LineStateIn(store::ResultsStore& store, const QDateTime& now) {
  LineState state;
  state.read_at = now.toUTC();
  const auto latest = store.StationsLatest();
  if (!latest) return latest.error();
  // The stations' days: on one line, mostly one.
  std::set<QDate> days;
  for (const store::StationLatest& station : *latest) days.insert(TodayOf(station, now));
  std::map<std::pair<QDate, QString>, store::DayYield> yields;
  std::map<std::pair<QDate, QString>, std::vector<store::FaultCount>> faults;
  for (const QDate& day : days) {
    const auto yield = store.Yield(day, day, store::YieldBy::kStation);
    if (!yield) return yield.error();
    for (const store::DayYield& d : *yield) yields[{day, d.group}] = d;
    const auto pareto = store.FaultPareto(day, day, store::YieldBy::kStation);
    if (!pareto) return pareto.error();
    for (const store::FaultCount& fault : *pareto) {
      auto& top = faults[{day, fault.group}];
      // Keeps the first kTopFaults as they come, so the ranking rests on the order FaultPareto
      // returns.
      if (static_cast<int>(top.size()) < kTopFaults) top.push_back(fault);
    }
  }
  std::map<QString, finish::JigStanding> jigs;
  for (const store::StationLatest& station : *latest) {
    StationState s{station, TodayOf(station, now), std::nullopt, {}, {}};
    // The day belongs in the key: when stations differ in their day, each day's answer may name
    // this station too.
    if (const auto y = yields.find({s.today, station.station}); y != yields.end()) {
      s.day = y->second;
    }
    if (const auto f = faults.find({s.today, station.station}); f != faults.end()) {
      s.top_faults = f->second;
    }
    if (!station.jig.isEmpty()) {
      auto known = jigs.find(station.jig);
      // Stations sharing a jig share one lookup.
      if (known == jigs.end()) {
        const auto standing = finish::JigStandingIn(store, station.jig);
        if (!standing) return standing.error();
        known = jigs.emplace(station.jig, *standing).first;
      }
      s.jig = known->second;
    }
    state.stations.push_back(std::move(s));
  }
  auto warnings = store.WarningsInForce();
  if (!warnings) return warnings.error();
  state.warnings = std::move(*warnings);
  auto fails = store.LatestFails(kLatestFails);
  if (!fails) return fails.error();
  state.latest_fails = std::move(*fails);
  return state;
}

bool StillToday(const LineState& state, const QDateTime& now) {
  return std::all_of(state.stations.begin(), state.stations.end(),
                     [&](const StationState& s) { return TodayOf(s.latest, now) == s.today; });
}

Activity ActivityOf(const LineState& state, const StationState& station, const QDateTime& now,
                    std::chrono::minutes quiet_after) {
  const auto recent = [&](const StationState& s) {
    const QDateTime start = StartOf(s.latest);
    // Strictly less: with ten minutes, 599 seconds is recent and 600 is not. A start ahead of now
    // gives a negative age and counts as recent.
    return start.isValid() && start.secsTo(now) < std::chrono::seconds(quiet_after).count();
  };
  if (recent(station)) return Activity::kTesting;
  // The station itself is scanned too, but is already known not to be recent.
  const bool others_ran = std::any_of(state.stations.begin(), state.stations.end(),
                                      [&](const StationState& s) { return recent(s); });
  return others_ran ? Activity::kQuiet : Activity::kIdle;
}

}  // namespace kovit::board
