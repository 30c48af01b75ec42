#include "store/stations.h"

#include <QSqlQuery>
#include <QVariant>

#include "store/sql.h"

namespace kovit::store {

Expected<std::vector<StationLatest>> StationsLatestOf(QSqlDatabase& database) {
  // The stations one by one through the index over (station, started_utc, id), each one's
  // newest run by the same index, and the runs of that station's day by the index over days:
  // a few look-ups a station, however many runs the store holds.
  QSqlQuery query(database);
  if (!query.prepare(
          "WITH RECURSIVE stations (station) AS ("
          " SELECT MIN(station) FROM runs"
          " UNION ALL SELECT (SELECT MIN(n.station) FROM runs n WHERE n.station > s.station)"
          " FROM stations s WHERE s.station IS NOT NULL)"
          " SELECT s.station, COALESCE(l.jig, ''), l.started_utc, l.id, l.outcome, l.started_day,"
          " (SELECT COUNT(*) FROM runs d WHERE d.started_day = l.started_day"
          "  AND d.station = s.station), l.started_local, l.alarm_serial, l.relay_serial"
          " FROM stations s JOIN runs l ON l.id = (SELECT n.id FROM runs n"
          "  WHERE n.station = s.station ORDER BY n.started_utc DESC, n.id DESC LIMIT 1)"
          " ORDER BY s.station")) {
    return Failed("cannot read the stations' latest runs", query);
  }
  if (!query.exec()) return Failed("cannot read the stations' latest runs", query);
  std::vector<StationLatest> out;
  while (query.next()) {
    out.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                   query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
                   query.value(6).toInt(), query.value(7).toString(), query.value(8).toString(),
                   query.value(9).toString()});
  }
  return out;
}

}  // namespace kovit::store
