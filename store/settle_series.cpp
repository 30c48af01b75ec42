#include "store/settle_series.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <numeric>
#include <tuple>

#include "protocol/module_protocol.h"
#include "store/channel_settles.h"
#include "store/jig_health.h"
#include "store/jig_series.h"
#include "store/run_order.h"
#include "store/sql.h"

namespace kovit::store {

namespace {

// Whether the jig was marked (at `marks`, in order) after one run and before the next.
bool MarkedBetween(const std::vector<QString>& marks, const QString& before, const QString& after) {
  const auto next = std::upper_bound(marks.begin(), marks.end(), before);
  return next != marks.end() && *next < after;
}

}  // namespace

Expected<std::vector<SettleSeries>> SettleSeriesOf(QSqlDatabase& database, const QDate& since,
                                                   const QDate& until, bool with_product) {
  const auto marks = JigMarkTimes(database);
  if (!marks) return marks.error();
  // A row a run (its channels in its own columns): a product's series is the station's and the
  // lot's, whichever jig; a jig's, the jig's. The runs are put in run order (by start, then id)
  // and dealt out to their series here: a server's sort of a month's runs cost more than
  // all the rest of the report. A part of a series' key that is empty comes as NULL, which
  // the driver hands over without making a text of it: most of a month's rows are the
  // product's, with no jig and no module.
  const QString product = "r.reference = 0 AND r.known_good = ''";
  const QString sql =
      "SELECT " + MeasuredSql("r") + ", CASE WHEN NOT (" + product + ") THEN r.jig END, " +
      ModuleSql("r") + ", CASE WHEN " + product +
      " THEN r.station END, "
      "CASE WHEN " +
      product +
      " THEN r.lot END, "
      "r.settle_limit_ms, r.patterns, r.channel_earliest_us, r.resolution_ms, r.started_utc, r.id"
      " FROM runs r WHERE r.started_day BETWEEN ? AND ? AND r.channel_earliest_us IS NOT NULL"
      " AND r.outcome IN ('PASS', 'FAIL')"
      " AND (r.reference = 1 OR r.known_good <> '' OR ? = 1)";
  QSqlQuery query(database);
  query.setForwardOnly(true);
  const QString doing = "cannot read the channels' settle times in run order";
  if (const Done read =
          ExecReading(query, doing, sql, {since, until, qint64{with_product ? 1 : 0}});
      !read) {
    return read.error();
  }
  // A run's part of its series' key: what its eight channels share. The series in the
  // order of their keys as this program compares them, whatever the server's collation.
  using Key = std::tuple<QString, QString, QString, QString, QString, int, QString>;
  std::map<Key, int> numbers;
  std::vector<const Key*> keys;
  std::vector<std::size_t> runs_of;
  // The runs read first, each with its series' number, so that each series' points take
  // their room once: a month of a line is hundreds of thousands of points. A deque: it grows
  // without moving what it holds.
  struct Run {
    int series;
    RunOrder order;
    std::array<qint64, protocol::kChannels> earliest_us;  // kNone where the channel has none
    double resolution_ms;
  };
  constexpr qint64 kNone = std::numeric_limits<qint64>::min();
  std::deque<Run> runs;
  // The series of the row before: a day's rows come station by station, mostly of one series.
  std::map<Key, int>::const_iterator last = numbers.end();
  while (query.next()) {
    const QString measured = query.value(0).toString();
    Key key{measured.isEmpty() ? QString(record::Name(record::Measured::kPair)) : measured,
            query.value(1).toString(),
            query.value(2).toString(),
            query.value(3).toString(),
            query.value(4).toString(),
            query.value(5).toInt(),
            query.value(6).toString()};
    if (last == numbers.end() || last->first != key) {
      const auto [at, made] = numbers.try_emplace(std::move(key), static_cast<int>(keys.size()));
      if (made) {
        keys.push_back(&at->first);
        runs_of.push_back(0);
      }
      last = at;
    }
    ++runs_of[last->second];
    Run run{last->second,
            RunOrder(query.value(9).toString(), query.value(10).toString()),
            {},
            query.value(8).toDouble()};
    const ChannelsMs earliest = ChannelsMsOf(query.value(7).toString());
    for (int c = 0; c < protocol::kChannels; ++c) {
      // Whole µs as the column keeps them: half the room, the same value back.
      run.earliest_us[c] = earliest[c] ? std::llround(*earliest[c] * 1000) : kNone;
    }
    runs.push_back(std::move(run));
  }
  if (query.lastError().isValid()) return Failed(doing, query);
  std::vector<std::uint32_t> in_order(runs.size());
  std::iota(in_order.begin(), in_order.end(), std::uint32_t{0});
  std::sort(in_order.begin(), in_order.end(),
            [&runs](std::uint32_t a, std::uint32_t b) { return runs[a].order < runs[b].order; });
  // Every series' runs in one list, in run order, that their points name.
  auto places = std::make_shared<std::vector<SeriesRun>>();
  places->reserve(runs.size());
  for (const std::uint32_t r : in_order) {
    places->push_back({runs[r].order, runs[r].resolution_ms});
  }
  std::vector<std::array<SettleSeries, protocol::kChannels>> series(keys.size());
  // Each series' jig's marks, where a mark restarts its baseline: none for the product's.
  std::vector<const std::vector<QString>*> marks_of(keys.size(), nullptr);
  for (std::size_t n = 0; n < keys.size(); ++n) {
    const auto& [measured_name, jig, module, station, lot, limit, patterns] = *keys[n];
    const record::Measured measured = record::Named<record::Measured>(measured_name.toStdString())
                                          .value_or(record::Measured::kPair);
    for (int c = 0; c < protocol::kChannels; ++c) {
      series[n][c] = {measured, jig, module, station, lot, limit, patterns, c + 1, {}, places};
      series[n][c].points.reserve(runs_of[n]);
    }
    const auto marked = marks->find(jig);
    if (record::OfTheJig(measured) && marked != marks->end()) marks_of[n] = &marked->second;
  }
  for (std::uint32_t r = 0; r < in_order.size(); ++r) {
    const Run& run = runs[in_order[r]];
    const std::vector<QString>* jig_marks = marks_of[run.series];
    for (int c = 0; c < protocol::kChannels; ++c) {
      if (run.earliest_us[c] == kNone) continue;
      std::vector<SeriesPoint>& points = series[run.series][c].points;
      SeriesPoint point{run.earliest_us[c] / 1000.0, r, false};
      if (jig_marks && !points.empty()) {
        point.restart = MarkedBetween(*jig_marks, (*places)[points.back().run].order.started_utc(),
                                      run.order.started_utc());
      }
      points.push_back(point);
    }
  }
  std::vector<SettleSeries> all;
  for (const auto& [key, n] : numbers) {
    for (SettleSeries& one : series[n]) {
      if (!one.points.empty()) all.push_back(std::move(one));
    }
  }
  return all;
}

}  // namespace kovit::store
