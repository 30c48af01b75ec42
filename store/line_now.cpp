/*
 * Answers the board's questions with SQL: the latest FAILs, one unit's runs, the warnings that
 * still stand, and a stamp that tells whether the store has changed. The two questions about runs
 * share one path: Seen runs a statement that starts with kSeenColumns, SeenAt reads each row by
 * position, and WithFaults adds the faults with a second statement. A statement that cannot be
 * prepared or executed ends the call with its error. The functions share no state but the
 * connection they are given.
 */
#include "store/line_now.h"

#include <QSqlQuery>
#include <QVariant>
#include <map>

#include "store/jig_series.h"
#include "store/sql.h"

namespace kovit::store {

namespace {

using record::Outcome;

// A statement with its values bound by name: the text and the values stay together.
struct Bound {
  QString sql;
  // Each name carries its colon, as in ":fail", just as it stands in the text.
  std::vector<std::pair<QString, QVariant>> values;
};

// The values are bound after prepare, which is when Qt knows the placeholders. The query belongs
// to the caller, who steps through its rows after a success.
Done Exec(QSqlQuery& query, const QString& doing, const Bound& bound) {
  if (!query.prepare(bound.sql)) return Failed(doing, query);
  for (const auto& [name, value] : bound.values) query.bindValue(name, value);
  if (!query.exec()) return Failed(doing, query);
  return {};
}

// A run's columns as RunSeen reads them, from `runs` named r.
constexpr const char* kSeenColumns =
    "SELECT r.id, r.alarm_serial, r.relay_serial, r.station, r.outcome, r.started_local, "
    "r.record_path, r.known_good, r.reference, r.wrote_to_ports, COALESCE(r.jig, ''), "
    "r.operator_name, r.started_utc, r.alarm_attempt, r.relay_attempt, "
    "CASE WHEN EXISTS (SELECT 1 FROM suspect_fails s WHERE s.run_id = r.id) THEN 1 ELSE 0 END "
    "FROM runs r ";

// The positions follow the order of kSeenColumns: a column put in the middle there shifts every
// number after it here, so the two change together.
RunSeen SeenAt(const QSqlQuery& query) {
  RunSeen seen;
  RunSummary& run = seen.run;
  run.id = query.value(0).toString();
  run.alarm_serial = query.value(1).toString();
  run.relay_serial = query.value(2).toString();
  run.station = query.value(3).toString();
  run.outcome = query.value(4).toString();
  run.started_local = query.value(5).toString();
  run.record_path = query.value(6).toString();
  run.facts.known_good = record::Named<record::KnownGood>(query.value(7).toString().toStdString())
                             .value_or(record::KnownGood::kNone);
  run.facts.reference = query.value(8).toInt() != 0;
  // An outcome with no known name counts as an ERROR in the facts, while run.outcome keeps the
  // text as stored.
  run.facts.outcome = record::Named<Outcome>(run.outcome.toStdString()).value_or(Outcome::kError);
  run.facts.wrote_to_ports = query.value(9).toInt() != 0;
  seen.jig = query.value(10).toString();
  seen.operator_name = query.value(11).toString();
  seen.started_utc = query.value(12).toString();
  seen.alarm_attempt = query.value(13).toInt() != 0;
  seen.relay_attempt = query.value(14).toInt() != 0;
  seen.suspect = query.value(15).toInt() != 0;
  return seen;
}

Expected<std::vector<RunSeen>> Seen(QSqlDatabase& database, const QString& doing,
                                    const Bound& bound) {
  QSqlQuery query(database);
  if (const Done done = Exec(query, doing, bound); !done) return done.error();
  std::vector<RunSeen> runs;
  while (query.next()) runs.push_back(SeenAt(query));
  return runs;
}

// The faults of those runs, each run's in its order, found by the faults' key.
Done WithFaults(QSqlDatabase& database, std::vector<RunSeen>& runs) {
  // With no runs the condition would read "IN ()", which PostgreSQL rejects as a syntax error.
  if (runs.empty()) return {};
  Bound bound{"SELECT run_id, kind, channel, other, first_step, text FROM faults WHERE run_id IN (",
              {}};
  // Holds pointers into `runs`, so the vector must not grow or be reordered while the map is in
  // use. Adding to a run's own faults moves no run.
  std::map<QString, RunSeen*> by_id;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // Two runs give "IN (:run0, :run1)": the numbered names go into the text, and the ids
    // themselves are bound as values.
    const QString name = QString(":run%1").arg(i);
    bound.sql += (i == 0 ? "" : ", ") + name;
    bound.values.emplace_back(name, runs[i].run.id);
    by_id[runs[i].run.id] = &runs[i];
  }
  // Faults are appended as their rows come, so ordering by ordinal within a run is what keeps them
  // in the run's order.
  bound.sql += ") ORDER BY run_id, ordinal";
  QSqlQuery query(database);
  if (const Done done = Exec(query, "cannot read the runs' faults", bound); !done) return done;
  while (query.next()) {
    const auto run = by_id.find(query.value(0).toString());
    const auto kind = record::Named<record::FaultKind>(query.value(1).toString().toStdString());
    // A fault whose kind has no known name is passed over, and the run keeps its others.
    if (run == by_id.end() || !kind) continue;
    run->second->faults.push_back({*kind, query.value(2).toInt(), query.value(3).toInt(),
                                   query.value(4).toInt(),
                                   query.value(5).toString().toStdString()});
  }
  return {};
}

}  // namespace

// Ordering by id after the start settles ties, so that LIMIT cuts between runs of the same start
// at the same place each time. When nothing has failed, the list is empty and WithFaults asks
// nothing.
Expected<std::vector<RunSeen>> LatestFailsOf(QSqlDatabase& database, int count) {
  // Back from the newest run by the index over the starts: one run in twenty or so FAILs.
  auto runs = Seen(database, "cannot read the latest FAILs",
                   {QString(kSeenColumns) +
                        "WHERE r.outcome = :fail AND (r.alarm_attempt = 1 OR r.relay_attempt = 1) "
                        "ORDER BY r.started_utc DESC, r.id DESC LIMIT :count",
                    {{":fail", record::Name(Outcome::kFail)}, {":count", count}}});
  if (!runs) return runs;
  if (const Done faults = WithFaults(database, *runs); !faults) return faults.error();
  return runs;
}

// The serial is bound under two names, one for each column it may stand in. Both conditions are in
// one WHERE, so a run matching on both sides would still come once.
Expected<std::vector<RunSeen>> UnitRunsOf(QSqlDatabase& database, const QString& serial) {
  auto runs =
      Seen(database, "cannot read the unit's runs",
           {QString(kSeenColumns) + "WHERE r.alarm_serial = :alarm OR r.relay_serial = :relay "
                                    "ORDER BY r.started_utc DESC, r.id DESC",
            {{":alarm", serial}, {":relay", serial}}});
  if (!runs) return runs;
  if (const Done faults = WithFaults(database, *runs); !faults) return faults.error();
  return runs;
}

Expected<std::vector<WarningInForce>> WarningsInForceOf(QSqlDatabase& database) {
  // Few runs have warnings. Each stands until a later run of the same series on the jig (its
  // known-good module's, or its reference pair's) is judged, or the jig is marked: the first
  // later run of the series is found by the index over the jig's runs in order.
  const QString doing = "cannot read the warnings in force";
  QSqlQuery query(database);
  // Say a run at 10:00 with known-good alarm module A1 left a warning. An ERROR with A1 at 10:20
  // leaves it standing, as does a PASS with module A2; a PASS or FAIL with A1 at 10:30 on the same
  // jig ends it, and so does a mark on the jig after 10:00. A pair's run ends none: its measured
  // and module are NULL, and a comparison with NULL is never true in SQL.
  const Done done =
      Exec(query, doing,
           {"SELECT w.run_id, w.channel, w.jig, w.measured, w.module, w.rule, w.centre_ms, "
            "w.sigma_ms, w.median_ms, w.threshold_ms, w.module_operations, w.jig_operations, "
            "r.started_utc, r.station FROM jig_warnings w JOIN runs r ON r.id = w.run_id "
            "WHERE NOT EXISTS (SELECT 1 FROM runs n WHERE n.jig = r.jig "
            " AND n.started_utc > r.started_utc AND n.outcome IN (:pass, :fail) "
            " AND " +
                MeasuredSql("n") + " = w.measured AND " + ModuleSql("n") +
                " = w.module) "
                "AND NOT EXISTS (SELECT 1 FROM jig_marks m WHERE m.jig = r.jig "
                " AND m.at_utc > r.started_utc) "
                "ORDER BY w.jig, w.channel, r.started_utc",
            {{":pass", record::Name(Outcome::kPass)}, {":fail", record::Name(Outcome::kFail)}}});
  if (!done) return done.error();
  std::vector<WarningInForce> out;
  while (query.next()) {
    // Positions 0 to 11 are the warning's own columns in the order selected above; 12 and 13 come
    // from the run it was given after.
    WarningInForce in_force;
    JigWarningRow& w = in_force.warning;
    w.run_id = query.value(0).toString();
    w.channel = query.value(1).toInt();
    w.jig = query.value(2).toString();
    w.measured = record::Named<record::Measured>(query.value(3).toString().toStdString())
                     .value_or(record::Measured::kReference);
    w.module = query.value(4).toString();
    w.rule = query.value(5).toString();
    w.centre_ms = query.value(6).toDouble();
    w.sigma_ms = query.value(7).toDouble();
    w.median_ms = query.value(8).toDouble();
    w.threshold_ms = query.value(9).toDouble();
    w.module_operations = query.value(10).toLongLong();
    w.jig_operations = query.value(11).toLongLong();
    in_force.started_utc = query.value(12).toString();
    in_force.station = query.value(13).toString();
    out.push_back(in_force);
  }
  return out;
}

// The stamp is only good for comparing as equal or different: PostgreSQL gives a text such as
// "10:20:10,14", SQLite a plain number. SQLite's number means something only beside an earlier one
// from the same connection, so stamps taken on two connections must not be compared.
Expected<QString> ChangeStampOf(QSqlDatabase& database) {
  QSqlQuery query(database);
  const char* sql =
      IsPostgres(database) ? "SELECT pg_current_snapshot()::text" : "PRAGMA data_version";
  // A statement that runs but returns no row is an error as well, so a caller never gets an empty
  // stamp in place of a missing one.
  if (!query.exec(sql) || !query.next()) return Failed("cannot ask the store what changed", query);
  return query.value(0).toString();
}

}  // namespace kovit::store
