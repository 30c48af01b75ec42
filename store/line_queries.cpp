#include "store/line_queries.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "store/sql.h"

namespace kovit::store {

namespace {

using record::Outcome;

Expected<std::vector<RunSummary>> Summaries(QSqlQuery& query) {
  if (!query.exec()) return Failed("cannot read the runs", query);
  std::vector<RunSummary> runs;
  while (query.next()) {
    RunSummary run{query.value(0).toString(), query.value(1).toString(),
                   query.value(2).toString(), query.value(3).toString(),
                   query.value(4).toString(), query.value(5).toString(),
                   query.value(6).toString(), {}};
    run.facts.known_good = record::Named<record::KnownGood>(query.value(7).toString().toStdString())
                               .value_or(record::KnownGood::kNone);
    run.facts.reference = query.value(8).toInt() != 0;
    run.facts.outcome = record::Named<Outcome>(run.outcome.toStdString()).value_or(Outcome::kError);
    run.facts.wrote_to_ports = query.value(9).toInt() != 0;
    runs.push_back(run);
  }
  return runs;
}

constexpr const char* kSummaryColumns =
    "SELECT id, alarm_serial, relay_serial, station, outcome, started_local, record_path, "
    "known_good, reference, wrote_to_ports FROM runs ";

// The units of one side first attempted in the days asked, on the day and at the station of
// that first attempt, with its outcome and the outcome of the unit's latest attempt,
// whenever that was. Two attempts at the same instant are told apart by their ids. Per run
// of the days, one look into the unit's attempts in order for an earlier one, and one for
// its latest. Takes the first and the last day.
QString FirstAttempts(const char* serial, const char* attempt) {
  return QString(
             " SELECT r.started_day, r.station, r.outcome,"
             "  (SELECT l.outcome FROM runs l WHERE l.%1 = r.%1 AND l.%2 = 1"
             "   ORDER BY l.started_utc DESC, l.id DESC LIMIT 1) AS latest"
             " FROM runs r WHERE r.%2 = 1 AND r.started_day BETWEEN ? AND ?"
             "  AND NOT EXISTS (SELECT 1 FROM runs p WHERE p.%1 = r.%1 AND p.%2 = 1"
             "   AND (p.started_utc < r.started_utc"
             "    OR (p.started_utc = r.started_utc AND p.id < r.id)))")
      .arg(serial, attempt);
}

}  // namespace

std::optional<record::Side> SideOf(const RunSummary& run, const QString& serial) {
  if (run.alarm_serial == serial) return record::Side::kAlarm;
  if (run.relay_serial == serial) return record::Side::kRelay;
  return std::nullopt;
}

Expected<std::vector<RunSummary>> HistoryOf(QSqlDatabase& database, const QString& serial) {
  QSqlQuery query(database);
  if (!query.prepare(QString(kSummaryColumns) +
                     "WHERE alarm_serial = ? OR relay_serial = ? ORDER BY started_utc DESC")) {
    return Failed("cannot read the runs", query);
  }
  query.addBindValue(serial);
  query.addBindValue(serial);
  return Summaries(query);
}

Expected<std::vector<RunSummary>> LatestRuns(QSqlDatabase& database, int count) {
  QSqlQuery query(database);
  if (!query.prepare(QString(kSummaryColumns) + "ORDER BY started_utc DESC LIMIT ?")) {
    return Failed("cannot read the runs", query);
  }
  query.addBindValue(count);
  return Summaries(query);
}

Expected<std::vector<DayYield>> YieldOf(QSqlDatabase& database, const QDate& since,
                                        const QDate& until) {
  const QString first = since.toString(Qt::ISODate);
  const QString last = until.toString(Qt::ISODate);
  const QString pass = record::Name(Outcome::kPass);
  const QString aborted = record::Name(Outcome::kAborted);
  std::map<std::pair<QString, QString>, DayYield> days;
  const auto day = [&days](const QString& date, const QString& station) -> DayYield& {
    DayYield& d = days[{date, station}];
    d.day = date;
    d.station = station;
    return d;
  };

  // The runs that were attempts at a unit, and the aborted ones apart.
  QSqlQuery runs(database);
  if (!runs.prepare("SELECT started_day, station, outcome, COUNT(*) FROM runs "
                    "WHERE started_day BETWEEN ? AND ? AND (alarm_attempt = 1 OR "
                    "relay_attempt = 1 OR (outcome = ? AND reference = 0)) "
                    "GROUP BY started_day, station, outcome")) {
    return Failed("cannot read the yield", runs);
  }
  runs.addBindValue(first);
  runs.addBindValue(last);
  runs.addBindValue(aborted);
  if (!runs.exec()) return Failed("cannot read the yield", runs);
  while (runs.next()) {
    DayYield& d = day(runs.value(0).toString(), runs.value(1).toString());
    const int count = runs.value(3).toInt();
    switch (
        record::Named<Outcome>(runs.value(2).toString().toStdString()).value_or(Outcome::kError)) {
      case Outcome::kPass:
        d.passes += count;
        break;
      case Outcome::kFail:
        d.fails += count;
        break;
      case Outcome::kError:
        d.errors += count;
        break;
      case Outcome::kAborted:
        d.aborted += count;
        break;
    }
  }

  QSqlQuery units(database);
  if (!units.prepare("SELECT started_day, station, COUNT(*),"
                     " SUM(CASE WHEN outcome = ? THEN 1 ELSE 0 END),"
                     " SUM(CASE WHEN latest = ? THEN 1 ELSE 0 END)"
                     " FROM (" +
                     FirstAttempts("alarm_serial", "alarm_attempt") + " UNION ALL" +
                     FirstAttempts("relay_serial", "relay_attempt") +
                     ") firsts GROUP BY started_day, station")) {
    return Failed("cannot read the yield", units);
  }
  units.addBindValue(pass);
  units.addBindValue(pass);
  for (int side = 0; side < 2; ++side) {
    units.addBindValue(first);
    units.addBindValue(last);
  }
  if (!units.exec()) return Failed("cannot read the yield", units);
  while (units.next()) {
    DayYield& d = day(units.value(0).toString(), units.value(1).toString());
    d.units = units.value(2).toInt();
    d.first_pass = units.value(3).toInt();
    d.final_pass = units.value(4).toInt();
  }
  std::vector<DayYield> out;
  for (const auto& [key, d] : days) out.push_back(d);
  return out;
}

Expected<std::vector<ChannelFailures>> FailuresPerChannelOf(QSqlDatabase& database,
                                                            const QDate& since,
                                                            const QDate& until) {
  const QString first = since.toString(Qt::ISODate);
  const QString last = until.toString(Qt::ISODate);
  // A bridge or a swap shows on both of its channels.
  QSqlQuery query(database);
  if (!query.prepare(
          "SELECT channel, kind, COUNT(*) FROM ("
          " SELECT f.channel AS channel, f.kind AS kind FROM faults f JOIN runs r ON r.id = "
          "f.run_id WHERE (r.alarm_attempt = 1 OR r.relay_attempt = 1)"
          " AND r.started_day BETWEEN ? AND ?"
          " UNION ALL"
          " SELECT f.other AS channel, f.kind AS kind FROM faults f JOIN runs r ON r.id = "
          "f.run_id WHERE f.other > 0 AND (r.alarm_attempt = 1 OR r.relay_attempt = 1)"
          " AND r.started_day BETWEEN ? AND ?"
          ") named GROUP BY channel, kind ORDER BY channel, kind")) {
    return Failed("cannot read the faults per channel", query);
  }
  for (int part = 0; part < 2; ++part) {
    query.addBindValue(first);
    query.addBindValue(last);
  }
  if (!query.exec()) return Failed("cannot read the faults per channel", query);
  std::vector<ChannelFailures> out;
  while (query.next()) {
    out.push_back({query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt()});
  }
  // A channel's marginal passes, once a run: its relay or the jig wearing.
  const QString marginal = record::Name(record::ChannelVerdict::kMarginal);
  QSqlQuery marked(database);
  if (!marked.prepare("SELECT s.run_id, s.channel_results FROM steps s JOIN runs r ON r.id = "
                      "s.run_id WHERE (r.alarm_attempt = 1 OR r.relay_attempt = 1) "
                      "AND r.started_day BETWEEN ? AND ? AND s.channel_results LIKE ?")) {
    return Failed("cannot read the marginal channels", marked);
  }
  marked.addBindValue(first);
  marked.addBindValue(last);
  marked.addBindValue("%" + marginal + "%");
  if (!marked.exec()) return Failed("cannot read the marginal channels", marked);
  std::map<int, std::set<QString>> runs_marked;  // by channel
  while (marked.next()) {
    const QStringList results = marked.value(1).toString().split(',');
    for (int c = 0; c < results.size(); ++c) {
      if (results[c] == marginal) runs_marked[c + 1].insert(marked.value(0).toString());
    }
  }
  for (const auto& [channel, runs] : runs_marked) {
    out.push_back({channel, marginal, static_cast<int>(runs.size())});
  }
  std::sort(out.begin(), out.end(), [](const ChannelFailures& a, const ChannelFailures& b) {
    return std::tie(a.channel, a.kind) < std::tie(b.channel, b.kind);
  });
  return out;
}

}  // namespace kovit::store
