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
  // A row a run (its channels in its own columns), in run order.
  const QString sql =
      "SELECT CASE WHEN r.reference = 1 THEN 'reference'"
      " WHEN r.known_good <> '' THEN 'known-good ' || r.known_good ELSE 'pair' END,"
      " COALESCE(r.jig, ''),"
      " CASE WHEN r.reference = 1 THEN r.alarm_serial || ' + ' || r.relay_serial"
      " WHEN r.known_good = 'alarm' THEN r.alarm_serial"
      " WHEN r.known_good = 'relay' THEN r.relay_serial ELSE '' END,"
      " r.station, COALESCE(r.lot, ''), r.settle_limit_ms, r.patterns, r.channel_earliest_us,"
      " r.resolution_ms, r.started_utc, r.id FROM runs r"
      " WHERE r.started_day BETWEEN ? AND ? AND r.channel_earliest_us IS NOT NULL"
      " AND r.outcome IN ('PASS', 'FAIL')"
      " AND (r.reference = 1 OR r.known_good <> '' OR ? = 1)"
      " ORDER BY r.started_utc, r.id";
  QSqlQuery query(database);
  query.setForwardOnly(true);
  const QString doing = "cannot read the channels' settle times in run order";
  if (!query.prepare(sql)) return Failed(doing, query);
  query.addBindValue(since.toString(Qt::ISODate));
  query.addBindValue(until.toString(Qt::ISODate));
  query.addBindValue(with_product ? 1 : 0);
  if (!query.exec()) return Failed(doing, query);
  // A run's part of its series' key: what its eight channels share.
  using Key = std::tuple<QString, QString, QString, QString, QString, int, QString>;
  std::map<Key, std::array<SettleSeries, protocol::kChannels>> series;
  while (query.next()) {
    const QString measured = query.value(0).toString();
    const bool product = measured == "pair";
    // A product's series is the station's and the lot's, whichever jig; a jig's, the jig's.
    const QString jig = product ? QString() : query.value(1).toString();
    const QString module = query.value(2).toString();
    const QString station = product ? query.value(3).toString() : QString();
    const QString lot = product ? query.value(4).toString() : QString();
    const int limit = query.value(5).toInt();
    const QString patterns = query.value(6).toString();
    auto [at, made] =
        series.try_emplace(Key{measured, jig, module, station, lot, limit, patterns});
    if (made) {
      for (int c = 0; c < protocol::kChannels; ++c) {
        at->second[c] = {measured, jig, module, station, lot, limit, patterns, c + 1, {}};
      }
    }
    const ChannelsMs earliest = ChannelsMsOf(query.value(7).toString());
    const double resolution_ms = query.value(8).toDouble();
    const QString started_utc = query.value(9).toString();
    const QString run_id = query.value(10).toString();
    for (int c = 0; c < protocol::kChannels; ++c) {
      if (!earliest[c]) continue;
      SettleSeries& one = at->second[c];
      SeriesPoint point{run_id, started_utc, *earliest[c], resolution_ms, false};
      if (!product && !one.points.empty())
        point.restart = MarkedBetween(*marks, jig, one.points.back().started_utc, started_utc);
      one.points.push_back(std::move(point));
    }
  }
  if (query.lastError().isValid()) return Failed(doing, query);
  std::vector<SettleSeries> all;
  for (auto& [key, channels] : series) {
    for (SettleSeries& one : channels) {
      if (!one.points.empty()) all.push_back(std::move(one));
    }
  }
  return all;
}

}  // namespace kovit::store
