#include "store/settle_series.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <map>
#include <tuple>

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
  const QString sql =
      "SELECT CASE WHEN r.reference = 1 THEN 'reference'"
      " WHEN r.known_good <> '' THEN 'known-good ' || r.known_good ELSE 'pair' END,"
      " COALESCE(r.jig, ''),"
      " CASE WHEN r.reference = 1 THEN r.alarm_serial || ' + ' || r.relay_serial"
      " WHEN r.known_good = 'alarm' THEN r.alarm_serial"
      " WHEN r.known_good = 'relay' THEN r.relay_serial ELSE '' END,"
      " r.station, COALESCE(r.lot, ''), r.settle_limit_ms, r.patterns, c.channel,"
      " c.earliest_ms, r.resolution_ms, r.started_utc, r.id"
      " FROM channel_settles c JOIN runs r ON r.id = c.run_id"
      " WHERE r.started_day BETWEEN ? AND ? AND c.earliest_ms IS NOT NULL"
      " AND r.outcome IN ('PASS', 'FAIL')"
      " AND (r.reference = 1 OR r.known_good <> '' OR ? = 1)"
      " ORDER BY r.started_utc, r.id, c.channel";
  QSqlQuery query(database);
  query.setForwardOnly(true);
  const QString doing = "cannot read the channels' settle times in run order";
  if (!query.prepare(sql)) return Failed(doing, query);
  query.addBindValue(since.toString(Qt::ISODate));
  query.addBindValue(until.toString(Qt::ISODate));
  query.addBindValue(with_product ? 1 : 0);
  if (!query.exec()) return Failed(doing, query);
  using Key = std::tuple<QString, QString, QString, QString, QString, int, QString, int>;
  std::map<Key, SettleSeries> series;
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
    const int channel = query.value(7).toInt();
    SettleSeries& one = series[Key{measured, jig, module, station, lot, limit, patterns, channel}];
    if (one.points.empty()) {
      one = {measured, jig, module, station, lot, limit, patterns, channel, {}};
    }
    SeriesPoint point{query.value(11).toString(), query.value(10).toString(),
                      query.value(8).toDouble(), query.value(9).toDouble(), false};
    if (!product && !one.points.empty())
      point.restart = MarkedBetween(*marks, jig, one.points.back().started_utc, point.started_utc);
    one.points.push_back(std::move(point));
  }
  if (query.lastError().isValid()) return Failed(doing, query);
  std::vector<SettleSeries> all;
  all.reserve(series.size());
  for (auto& [key, one] : series) all.push_back(std::move(one));
  return all;
}

}  // namespace kovit::store
