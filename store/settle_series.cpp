#include "store/settle_series.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <array>
#include <map>
#include <tuple>

#include "protocol/module_protocol.h"
#include "store/channel_settles.h"
#include "store/jig_health.h"
#include "store/sql.h"

namespace kovit::store {

namespace {

// Whether the jig was marked after one run and before the next.
bool MarkedBetween(const std::map<QString, std::vector<QString>>& marks, const QString& jig,
                   const QString& before, const QString& after) {
  const auto found = marks.find(jig);
  if (found == marks.end()) return false;
  const auto next = std::upper_bound(found->second.begin(), found->second.end(), before);
  return next != found->second.end() && *next < after;
}

}  // namespace

Expected<std::vector<SettleSeries>> SettleSeriesOf(QSqlDatabase& database, const QDate& since,
                                                   const QDate& until, bool with_product) {
  const auto marks = JigMarkTimes(database);
  if (!marks) return marks.error();
  // A row a run (its channels in its own columns), each series' runs together and in run
  // order: a product's series is the station's and the lot's, whichever jig; a jig's, the
  // jig's.
  const QString product = "r.reference = 0 AND r.known_good = ''";
  const QString by_bytes = ByBytes(database);
  // Each key compared by its bytes: it only groups the runs.
  const auto grouping = [&by_bytes](const QString& value, const char* name) {
    return "(" + value + ")" + by_bytes + " AS " + name;
  };
  const QString sql =
      "SELECT " +
      grouping(
          "CASE WHEN r.reference = 1 THEN 'reference' WHEN r.known_good <> '' THEN "
          "'known-good ' || r.known_good ELSE 'pair' END",
          "measured") +
      ", " + grouping("CASE WHEN " + product + " THEN '' ELSE COALESCE(r.jig, '') END", "jig") +
      ", " +
      grouping(
          "CASE WHEN r.reference = 1 THEN r.alarm_serial || ' + ' || r.relay_serial"
          " WHEN r.known_good = 'alarm' THEN r.alarm_serial"
          " WHEN r.known_good = 'relay' THEN r.relay_serial ELSE '' END",
          "module") +
      ", " + grouping("CASE WHEN " + product + " THEN r.station ELSE '' END", "station") + ", " +
      grouping("CASE WHEN " + product + " THEN COALESCE(r.lot, '') ELSE '' END", "lot") +
      ", r.settle_limit_ms, " + grouping("r.patterns", "patterns") +
      ", r.channel_earliest_us, r.resolution_ms, r.started_utc, r.id"
      " FROM runs r WHERE r.started_day BETWEEN ? AND ? AND r.channel_earliest_us IS NOT NULL"
      " AND r.outcome IN ('PASS', 'FAIL')"
      " AND (r.reference = 1 OR r.known_good <> '' OR ? = 1)"
      " ORDER BY 1, 2, 3, 4, 5, 6, 7, r.started_utc" +
      by_bytes + ", r.id" + by_bytes;
  QSqlQuery query(database);
  query.setForwardOnly(true);
  const QString doing = "cannot read the channels' settle times in run order";
  if (!query.prepare(sql)) return Failed(doing, query);
  query.addBindValue(since.toString(Qt::ISODate));
  query.addBindValue(until.toString(Qt::ISODate));
  query.addBindValue(with_product ? 1 : 0);
  if (!query.exec()) return Failed(doing, query);
  // A run's part of its series' key: what its eight channels share. The series in the
  // order of their keys as this program compares them, whatever the server's collation.
  using Key = std::tuple<QString, QString, QString, QString, QString, int, QString>;
  std::map<Key, std::array<SettleSeries, protocol::kChannels>> series;
  // One series' runs gathered, then its points placed with their room made once: a month of a
  // line is hundreds of thousands of points, and the buffer serves every series in turn.
  struct Run {
    ChannelsMs earliest;
    double resolution_ms;
    QString started_utc;
    QString id;
  };
  std::vector<Run> runs;
  Key gathering;
  const auto place = [&] {
    if (runs.empty()) return;
    auto& channels = series[gathering];
    const auto& [measured, jig, module, station, lot, limit, patterns] = gathering;
    for (int c = 0; c < protocol::kChannels; ++c) {
      SettleSeries& one = channels[c];
      if (one.points.empty()) {
        one = {measured, jig, module, station, lot, limit, patterns, c + 1, {}};
      }
      one.points.reserve(one.points.size() + runs.size());
      for (const Run& run : runs) {
        if (!run.earliest[c]) continue;
        SeriesPoint point{run.id, run.started_utc, *run.earliest[c], run.resolution_ms, false};
        if (measured != "pair" && !one.points.empty()) {
          point.restart =
              MarkedBetween(*marks, jig, one.points.back().started_utc, run.started_utc);
        }
        one.points.push_back(std::move(point));
      }
    }
    runs.clear();
  };
  while (query.next()) {
    Key key{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
            query.value(3).toString(), query.value(4).toString(), query.value(5).toInt(),
            query.value(6).toString()};
    if (key != gathering) {
      place();
      gathering = std::move(key);
    }
    runs.push_back({ChannelsMsOf(query.value(7).toString()), query.value(8).toDouble(),
                    query.value(9).toString(), query.value(10).toString()});
  }
  if (query.lastError().isValid()) return Failed(doing, query);
  place();
  std::vector<SettleSeries> all;
  for (auto& [key, channels] : series) {
    for (SettleSeries& one : channels) {
      if (!one.points.empty()) all.push_back(std::move(one));
    }
  }
  return all;
}

}  // namespace kovit::store
