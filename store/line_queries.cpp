#include "store/line_queries.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "protocol/module_protocol.h"
#include "store/sql.h"
#include "store/units.h"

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

// How one grouping reads its key: from a unit's first attempt, and from a run. A run whose
// key differs by side (a revision) is read once per side, each with its own condition.
struct RunsPart {
  QString key;  // SQL over runs; its bound values in key_values
  QVariantList key_values;
  QString condition;  // which runs count here; its bound values in condition_values
  QVariantList condition_values;
};
struct Grouping {
  QString unit_key;  // SQL over units
  std::vector<RunsPart> runs;
};

Grouping GroupingOf(YieldBy by) {
  const QString aborted = record::Name(Outcome::kAborted);
  // An attempt at either unit, or an aborted run that was no reference run.
  const RunsPart any{{},
                     {},
                     "(alarm_attempt = 1 OR relay_attempt = 1 OR (outcome = ? AND reference = 0))",
                     {aborted}};
  const auto whole = [&](const char* unit_key, const char* run_key) {
    RunsPart part = any;
    part.key = run_key;
    return Grouping{unit_key, {part}};
  };
  switch (by) {
    case YieldBy::kStation:
      return whole("first_station", "station");
    case YieldBy::kJig:
      return whole("COALESCE(first_jig, '')", "COALESCE(jig, '')");
    case YieldBy::kLot:
      return whole("COALESCE(first_lot, '')", "COALESCE(lot, '')");
    case YieldBy::kOperator:
      return whole("first_operator_name", "operator_name");
    case YieldBy::kRevision:
      break;
  }
  Grouping revision{"side || ' ' || COALESCE(first_revision, '')", {}};
  for (const record::Side side : {record::Side::kAlarm, record::Side::kRelay}) {
    const QString name = SideName(side);
    revision.runs.push_back(
        {QString("? || COALESCE(%1_revision, '')").arg(name),
         {name + " "},
         QString("(%1_attempt = 1 OR (outcome = ? AND reference = 0 AND known_good <> ?))")
             .arg(name),
         {aborted, name}});
  }
  return revision;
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

const char* Name(YieldBy by) {
  switch (by) {
    case YieldBy::kStation:
      return "station";
    case YieldBy::kJig:
      return "jig";
    case YieldBy::kLot:
      return "lot";
    case YieldBy::kRevision:
      return "revision";
    case YieldBy::kOperator:
      return "operator";
  }
  return "station";
}

std::optional<YieldBy> YieldByNamed(const QString& name) {
  for (const YieldBy by :
       {YieldBy::kStation, YieldBy::kJig, YieldBy::kLot, YieldBy::kRevision, YieldBy::kOperator}) {
    if (name == Name(by)) return by;
  }
  return std::nullopt;
}

Expected<std::vector<DayYield>> YieldOf(QSqlDatabase& database, const QDate& since,
                                        const QDate& until, YieldBy by) {
  const QString first = since.toString(Qt::ISODate);
  const QString last = until.toString(Qt::ISODate);
  const QString pass = record::Name(Outcome::kPass);
  const Grouping grouping = GroupingOf(by);
  std::map<std::pair<QString, QString>, DayYield> days;
  const auto day = [&days](const QString& date, const QString& group) -> DayYield& {
    DayYield& d = days[{date, group}];
    d.day = date;
    d.group = group;
    return d;
  };

  // The runs of the days, by their outcome.
  for (const RunsPart& part : grouping.runs) {
    QSqlQuery runs(database);
    if (!runs.prepare("SELECT started_day, " + part.key +
                      ", outcome, COUNT(*) FROM runs WHERE started_day BETWEEN ? AND ? AND " +
                      part.condition + " GROUP BY 1, 2, 3")) {
      return Failed("cannot read the yield", runs);
    }
    for (const QVariant& value : part.key_values) runs.addBindValue(value);
    runs.addBindValue(first);
    runs.addBindValue(last);
    for (const QVariant& value : part.condition_values) runs.addBindValue(value);
    if (!runs.exec()) return Failed("cannot read the yield", runs);
    while (runs.next()) {
      DayYield& d = day(runs.value(0).toString(), runs.value(1).toString());
      const int count = runs.value(3).toInt();
      switch (record::Named<Outcome>(runs.value(2).toString().toStdString())
                  .value_or(Outcome::kError)) {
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
  }

  // The units first attempted in the days, each row holding its first, second and latest
  // attempt: one range of the units table's index by the first attempt's day.
  QSqlQuery units(database);
  if (!units.prepare("SELECT first_started_day, " + grouping.unit_key +
                     ", COUNT(*),"
                     " SUM(CASE WHEN first_outcome = ? THEN 1 ELSE 0 END),"
                     " SUM(CASE WHEN first_outcome = ? OR second_outcome = ? THEN 1 ELSE 0 END),"
                     " SUM(CASE WHEN latest_outcome = ? THEN 1 ELSE 0 END),"
                     " SUM(attempts), SUM(error_attempts)"
                     " FROM units WHERE first_started_day BETWEEN ? AND ? GROUP BY 1, 2")) {
    return Failed("cannot read the yield", units);
  }
  for (int i = 0; i < 4; ++i) units.addBindValue(pass);
  units.addBindValue(first);
  units.addBindValue(last);
  if (!units.exec()) return Failed("cannot read the yield", units);
  while (units.next()) {
    DayYield& d = day(units.value(0).toString(), units.value(1).toString());
    d.units = units.value(2).toInt();
    d.first_pass = units.value(3).toInt();
    d.second_pass = units.value(4).toInt();
    d.final_pass = units.value(5).toInt();
    d.attempts = units.value(6).toInt();
    d.error_attempts = units.value(7).toInt();
  }
  // Of them, those whose first attempt is suspect: a few, found by the suspects' key.
  QSqlQuery suspects(database);
  const QString doing = "cannot read the suspect units of the yield";
  if (!suspects.prepare("SELECT first_started_day, " + grouping.unit_key +
                        ", COUNT(*) FROM units WHERE first_started_day BETWEEN :first AND :last"
                        " AND EXISTS (SELECT 1 FROM suspect_fails s WHERE"
                        " s.run_id = units.first_run_id AND s.side = units.side) GROUP BY 1, 2")) {
    return Failed(doing, suspects);
  }
  suspects.bindValue(":first", first);
  suspects.bindValue(":last", last);
  if (!suspects.exec()) return Failed(doing, suspects);
  while (suspects.next()) {
    day(suspects.value(0).toString(), suspects.value(1).toString()).suspect_units =
        suspects.value(2).toInt();
  }
  std::vector<DayYield> out;
  for (const auto& [key, d] : days) out.push_back(d);
  return out;
}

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
          "  AND d.station = s.station)"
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
                   query.value(6).toInt()});
  }
  return out;
}

Expected<std::vector<ChannelMarginal>> MarginalPassesOf(QSqlDatabase& database, const QDate& since,
                                                        const QDate& until) {
  // A channel's marginal passes, once a run: its relay or the jig wearing. The run's own row
  // says which channels any step marked.
  QStringList sums;
  for (int c = 0; c < protocol::kChannels; ++c) {
    sums << QString("SUM(CASE WHEN (marginal_channels & %1) <> 0 THEN 1 ELSE 0 END)").arg(1 << c);
  }
  QSqlQuery query(database);
  const QString doing = "cannot read the marginal channels";
  if (!query.prepare("SELECT " + sums.join(", ") +
                     " FROM runs WHERE (alarm_attempt = 1 OR relay_attempt = 1)"
                     " AND started_day BETWEEN ? AND ? AND marginal_channels <> 0")) {
    return Failed(doing, query);
  }
  query.addBindValue(since.toString(Qt::ISODate));
  query.addBindValue(until.toString(Qt::ISODate));
  if (!query.exec() || !query.next()) return Failed(doing, query);
  std::vector<ChannelMarginal> out;
  for (int c = 0; c < protocol::kChannels; ++c) {
    if (const int runs = query.value(c).toInt(); runs > 0) out.push_back({c + 1, runs});
  }
  return out;
}

Expected<std::vector<FaultCount>> FaultParetoOf(QSqlDatabase& database, const QDate& since,
                                                const QDate& until, std::optional<YieldBy> by) {
  QString group = "''";
  if (by == YieldBy::kJig) {
    group = "COALESCE(r.jig, '')";
  } else if (by == YieldBy::kLot) {
    group = "COALESCE(r.lot, '')";
  } else if (by) {
    return Error{QString("faults are not counted by %1: by jig or by lot").arg(Name(*by))};
  }
  // A PASS has no faults (any fault makes its step the run's first failing one): the other
  // runs of the days are a few, found with their ids by an index of their own, which the
  // condition names as the index does.
  const QString attempts =
      " FROM faults f JOIN runs r ON r.id = f.run_id WHERE (r.alarm_attempt = 1 OR "
      "r.relay_attempt = 1) AND r.started_day BETWEEN ? AND ? AND r.outcome <> '" +
      QString(record::Name(Outcome::kPass)) + "'";
  // A bridge or a swap shows on both of its channels.
  QSqlQuery query(database);
  if (!query.prepare("SELECT grouped, kind, channel, COUNT(*) FROM (SELECT " + group +
                     " AS grouped, f.kind AS kind, f.channel AS channel" + attempts +
                     " UNION ALL SELECT " + group +
                     " AS grouped, f.kind AS kind, f.other AS channel" + attempts +
                     " AND f.other > 0) named GROUP BY grouped, kind, channel"
                     " ORDER BY 4 DESC, grouped, kind, channel")) {
    return Failed("cannot read the faults", query);
  }
  for (int part = 0; part < 2; ++part) {
    query.addBindValue(since.toString(Qt::ISODate));
    query.addBindValue(until.toString(Qt::ISODate));
  }
  if (!query.exec()) return Failed("cannot read the faults", query);
  std::vector<FaultCount> out;
  while (query.next()) {
    out.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toInt(),
                   query.value(3).toInt()});
  }
  return out;
}

Expected<std::vector<StationCount>> NoFaultFoundRetestsOf(QSqlDatabase& database,
                                                          const QDate& since, const QDate& until) {
  // Only a unit that ever failed can have a retest after a FAIL, and one with an attempt on
  // those days has its latest attempt no earlier: those units, each with its attempts in
  // order (by start, then id), each attempt beside the one before it. A local day starts at
  // most 14 hours before its date's midnight in UTC; two days before it bounds them all.
  const QString by_bytes = ByBytes(database);
  const auto side = [&](const char* name) {
    return QString(
               "SELECT id, station FROM (SELECT p.id, p.station, p.started_day, p.outcome, "
               "LAG(p.outcome) OVER (PARTITION BY p.%1_serial ORDER BY p.started_utc%2, p.id%2) "
               "AS previous_outcome FROM units u JOIN runs p ON p.%1_serial = u.serial AND "
               "p.%1_attempt = 1 WHERE u.side = ? AND u.fail_attempts > 0 AND "
               "u.latest_started_utc >= ?) attempts WHERE started_day BETWEEN ? AND ? AND "
               "outcome = ? AND previous_outcome = ?")
        .arg(name, by_bytes);
  };
  QSqlQuery query(database);
  if (!query.prepare("SELECT station, COUNT(*) FROM (" + side("alarm") + " UNION " + side("relay") +
                     ") retests GROUP BY station ORDER BY 2 DESC, 1")) {
    return Failed("cannot read the retests", query);
  }
  for (const record::Side unit : {record::Side::kAlarm, record::Side::kRelay}) {
    query.addBindValue(SideName(unit));
    query.addBindValue(since.addDays(-2).toString(Qt::ISODate));
    query.addBindValue(since.toString(Qt::ISODate));
    query.addBindValue(until.toString(Qt::ISODate));
    query.addBindValue(record::Name(Outcome::kPass));
    query.addBindValue(record::Name(Outcome::kFail));
  }
  if (!query.exec()) return Failed("cannot read the retests", query);
  std::vector<StationCount> out;
  while (query.next()) out.push_back({query.value(0).toString(), query.value(1).toInt()});
  return out;
}

}  // namespace kovit::store
