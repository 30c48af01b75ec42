#include "store/settle_capability.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "store/sql.h"

namespace kovit::store {

namespace {

QString GroupKey(std::optional<YieldBy> by) {
  if (!by) return "''";
  switch (*by) {
    case YieldBy::kStation:
      return "r.station";
    case YieldBy::kLot:
      return "COALESCE(r.lot, '')";
    case YieldBy::kOperator:
      return "r.operator_name";
    case YieldBy::kRevision:
      // A run measures the pair: both its modules' revisions.
      return "'alarm ' || COALESCE(r.alarm_revision, '') || ', relay ' || "
             "COALESCE(r.relay_revision, '')";
    case YieldBy::kJig:
      break;
  }
  return "''";
}

// Every run's channel with its group's keys: the rows the groups sum up, bound to the days.
QString SettleRows(std::optional<YieldBy> by) {
  return "SELECT COALESCE(r.jig, '') AS jig, " + GroupKey(by) +
         " AS grp, r.settle_limit_ms,"
         " r.patterns, CASE WHEN r.reference = 1 THEN 'reference'"
         " WHEN r.known_good <> '' THEN 'known-good ' || r.known_good ELSE 'pair' END AS measured,"
         " CASE WHEN r.resolution_ms * 10 > r.settle_limit_ms THEN 1 ELSE 0 END AS coarse,"
         " c.channel, c.earliest_ms AS x, c.latest_ms AS y, c.marginal, r.resolution_ms,"
         " r.started_utc, r.id FROM channel_settles c JOIN runs r ON r.id = c.run_id"
         " WHERE r.started_day BETWEEN ? AND ? AND c.earliest_ms IS NOT NULL";
}

}  // namespace

Expected<std::vector<SettleGroup>> SettleGroupsOf(QSqlDatabase& database, const QDate& since,
                                                  const QDate& until, std::optional<YieldBy> by) {
  // The moving range runs within a group and channel, in run order; the deviations from the
  // group's own mean. Window functions: SQLite 3.25 on, and PostgreSQL.
  const QString keys = "jig, grp, settle_limit_ms, patterns, measured, coarse, channel";
  const QString sql =
      "SELECT " + keys +
      ", COUNT(*), AVG(x), SUM((x - mean) * (x - mean)), SUM(ABS(x - previous)), AVG(y), "
      "SUM(marginal), MAX(resolution_ms) FROM ("
      " SELECT k.*, AVG(x) OVER (PARTITION BY " +
      keys +
      ") AS mean,"
      " LAG(x) OVER (PARTITION BY " +
      keys + " ORDER BY started_utc, id) AS previous FROM (" + SettleRows(by) + ") k) m" +
      " GROUP BY " + keys + " ORDER BY " + keys;
  QSqlQuery query(database);
  query.setForwardOnly(true);
  const QString doing = "cannot read the channels' settle times";
  if (!query.prepare(sql)) return Failed(doing, query);
  query.addBindValue(since.toString(Qt::ISODate));
  query.addBindValue(until.toString(Qt::ISODate));
  if (!query.exec()) return Failed(doing, query);
  std::vector<SettleGroup> groups;
  while (query.next()) {
    SettleGroup g;
    g.jig = query.value(0).toString();
    g.group = query.value(1).toString();
    g.settle_limit_ms = query.value(2).toInt();
    g.patterns = query.value(3).toString();
    g.measured = query.value(4).toString();
    g.coarse = query.value(5).toInt() != 0;
    g.channel = query.value(6).toInt();
    g.units = query.value(7).toInt();
    g.mean_ms = query.value(8).toDouble();
    g.squared_deviations = query.value(9).toDouble();
    if (g.units > 1) g.mean_moving_range_ms = query.value(10).toDouble() / (g.units - 1);
    g.mean_latest_ms = query.value(11).toDouble();
    g.marginal = query.value(12).toInt();
    g.coarsest_resolution_ms = query.value(13).toDouble();
    groups.push_back(g);
  }
  if (query.lastError().isValid()) return Failed(doing, query);
  return groups;
}

Expected<std::vector<double>> SettleTimesOf(QSqlDatabase& database, const QDate& since,
                                            const QDate& until, std::optional<YieldBy> by,
                                            const SettleGroup& group) {
  const QString sql = "SELECT x FROM (" + SettleRows(by) +
                      ") k WHERE jig = ? AND grp = ? AND settle_limit_ms = ? AND patterns = ?"
                      " AND measured = ? AND coarse = ? AND channel = ? ORDER BY started_utc, id";
  QSqlQuery query(database);
  query.setForwardOnly(true);
  const QString doing = "cannot read the channel's settle times";
  if (!query.prepare(sql)) return Failed(doing, query);
  for (const QVariant& value :
       {QVariant(since.toString(Qt::ISODate)), QVariant(until.toString(Qt::ISODate)),
        QVariant(group.jig), QVariant(group.group), QVariant(group.settle_limit_ms),
        QVariant(group.patterns), QVariant(group.measured), QVariant(group.coarse ? 1 : 0),
        QVariant(group.channel)}) {
    query.addBindValue(value);
  }
  if (!query.exec()) return Failed(doing, query);
  std::vector<double> times;
  while (query.next()) times.push_back(query.value(0).toDouble());
  if (query.lastError().isValid()) return Failed(doing, query);
  return times;
}

}  // namespace kovit::store
