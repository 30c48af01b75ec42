#include "store/settle_capability.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

#include "protocol/module_protocol.h"
#include "store/channel_settles.h"
#include "store/jig_series.h"
#include "store/run_order.h"
#include "store/sql.h"

namespace kovit::store {

namespace {

// Per jig always: beside it, what `by` names, or nothing.
QString GroupKey(std::optional<YieldBy> by) {
  return by && *by != YieldBy::kJig ? GroupOfRun(*by, "r") : QString("''");
}

// Every run with its group's keys and its channels, bound to the days: a row a run (its
// channels in its own columns). In run order when the store sorts them; otherwise with what
// orders them (start, id) after the channels.
QString SettleRuns(std::optional<YieldBy> by, bool store_sorts, const QString& by_bytes) {
  const QString runs =
      "SELECT COALESCE(r.jig, ''), " + GroupKey(by) + ", r.settle_limit_ms, r.patterns, COALESCE(" +
      MeasuredSql("r") + ", '" + record::Name(record::Measured::kPair) +
      "'),"
      " r.resolution_ms, r.channel_earliest_us, r.channel_latest_us, r.marginal_channels%1"
      " FROM runs r WHERE r.started_day BETWEEN ? AND ? AND r.channel_earliest_us IS NOT NULL";
  if (!store_sorts) return runs.arg(", r.started_utc, r.id");
  return runs.arg(QString()) + " ORDER BY r.started_utc" + by_bytes + ", r.id" + by_bytes;
}

// A run's part of a group's key: what its eight channels share.
using RunKey = std::tuple<QString, QString, int, QString, QString, bool>;

// One channel's times as they come in run order: the mean and the squared deviations from it
// by Welford's update (no sum of squares to lose its digits to), the moving range from the
// time before.
struct Summing {
  SettleGroup group;
  double latest_sum = 0;
  int latest_count = 0;
  double moving_sum = 0;
  std::optional<double> previous;

  void Add(double x, const std::optional<double>& latest, bool marginal, double resolution_ms) {
    ++group.units;
    const double before = group.mean_ms;
    group.mean_ms += (x - before) / group.units;
    group.squared_deviations += (x - before) * (x - group.mean_ms);
    if (previous) moving_sum += std::abs(x - *previous);
    previous = x;
    if (latest) {
      latest_sum += *latest;
      ++latest_count;
    }
    if (marginal) ++group.marginal;
    group.coarsest_resolution_ms = std::max(group.coarsest_resolution_ms, resolution_ms);
    group.times_ms.push_back(x);
  }
  SettleGroup Done() && {
    if (group.units > 1) group.mean_moving_range_ms = moving_sum / (group.units - 1);
    if (latest_count > 0) group.mean_latest_ms = latest_sum / latest_count;
    return std::move(group);
  }
};

}  // namespace

Expected<std::vector<SettleGroup>> SettleGroupsOf(QSqlDatabase& database, const QDate& since,
                                                  const QDate& until, std::optional<YieldBy> by) {
  // The runs in run order (by start, then id, as their bytes compare). SQLite sorts them in
  // this process as it reads them; a server sorts only once it has read them all, and the
  // program sorts them in a fraction of that time once they have come as they were read.
  const bool store_sorts = !IsPostgres(database);
  QSqlQuery query(database);
  query.setForwardOnly(true);
  const QString doing = "cannot read the channels' settle times";
  if (const Done read =
          ExecReading(query, doing, SettleRuns(by, store_sorts, ByBytes(database)), {since, until});
      !read) {
    return read.error();
  }
  using Channels = std::array<Summing, protocol::kChannels>;
  std::map<RunKey, Channels> groups;
  // A run as read. Its channels' times as numbers, NaN where a channel has none: a month of a
  // line is tens of thousands of runs to keep until they are in order.
  struct Run {
    Channels* group;
    std::optional<RunOrder> order;  // when this program sorts them
    double resolution_ms;
    int marginal;
    std::array<double, protocol::kChannels> earliest_ms;
    std::array<double, protocol::kChannels> latest_ms;
  };
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  const auto add = [](const Run& run) {
    for (int c = 0; c < protocol::kChannels; ++c) {
      if (std::isnan(run.earliest_ms[c])) continue;
      const std::optional<double> latest =
          std::isnan(run.latest_ms[c]) ? std::nullopt : std::optional(run.latest_ms[c]);
      (*run.group)[c].Add(run.earliest_ms[c], latest, (run.marginal & (1 << c)) != 0,
                          run.resolution_ms);
    }
  };
  std::deque<Run> runs;
  while (query.next()) {
    const int limit = query.value(2).toInt();
    const double resolution_ms = query.value(5).toDouble();
    const bool coarse = resolution_ms * 10 > limit;
    const RunKey key{query.value(0).toString(), query.value(1).toString(), limit,
                     query.value(3).toString(), query.value(4).toString(), coarse};
    auto [at, made] = groups.try_emplace(key);
    if (made) {
      for (int c = 0; c < protocol::kChannels; ++c) {
        SettleGroup& g = at->second[c].group;
        QString measured;
        std::tie(g.jig, g.group, g.settle_limit_ms, g.patterns, measured, g.coarse) = key;
        g.measured = record::Named<record::Measured>(measured.toStdString())
                         .value_or(record::Measured::kPair);
        g.channel = c + 1;
      }
    }
    Run run{&at->second, std::nullopt, resolution_ms, query.value(8).toInt(), {}, {}};
    const ChannelsMs earliest = ChannelsMsOf(query.value(6).toString());
    const ChannelsMs latest = ChannelsMsOf(query.value(7).toString());
    for (int c = 0; c < protocol::kChannels; ++c) {
      run.earliest_ms[c] = earliest[c].value_or(kNone);
      run.latest_ms[c] = latest[c].value_or(kNone);
    }
    if (store_sorts) {
      add(run);
      continue;
    }
    run.order.emplace(query.value(9).toString(), query.value(10).toString());
    runs.push_back(std::move(run));
  }
  if (query.lastError().isValid()) return Failed(doing, query);
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return *a.order < *b.order; });
  for (const Run& run : runs) add(run);
  std::vector<SettleGroup> out;
  for (auto& [key, channels] : groups) {
    for (Summing& channel : channels) {
      if (channel.group.units > 0) out.push_back(std::move(channel).Done());
    }
  }
  return out;
}

}  // namespace kovit::store
