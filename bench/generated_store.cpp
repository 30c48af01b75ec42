#include "bench/generated_store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "store/channel_settles.h"
#include "store/sql.h"

namespace kovit::bench {

namespace {

constexpr qint64 kFirstRunEpoch = 1735689600;  // 2025-01-01T00:00:00Z

// What the two servers say differently: the series of numbers, a time as text, a padded
// number.
struct Dialect {
  QString series;  // "n (i)" from 1 to the bound value
  QString (*time)(const QString& seconds, const char* format);
  QString (*padded)(const QString& prefix, const QString& number);
};

QString SqliteTime(const QString& seconds, const char* format) {
  const QString f = QString(format)
                        .replace("yyyy", "%Y")
                        .replace("MM", "%m")
                        .replace("dd", "%d")
                        .replace("hh", "%H")
                        .replace("mm", "%M")
                        .replace("ss", "%S");
  return QString("strftime('%1', %2, 'unixepoch')").arg(f, seconds);
}
QString SqlitePadded(const QString& prefix, const QString& number) {
  return "printf('" + prefix + "%07d', " + number + ")";
}
QString PostgresTime(const QString& seconds, const char* format) {
  QString f = QString(format);
  // PostgreSQL's pattern: what is not a field goes in double quotes.
  f.replace("yyyy", "YYYY").replace("dd", "DD").replace("hh", "HH24").replace("mm", "MI");
  f.replace("ss", "SS").replace("T", "\"T\"").replace(".000Z", "\".000Z\"");
  f.replace(".000+03:00", "\".000+03:00\"");
  return QString("to_char(to_timestamp(%1) AT TIME ZONE 'UTC', '%2')").arg(seconds, f);
}
QString PostgresPadded(const QString& prefix, const QString& number) {
  return QString("'%1' || lpad((%2)::text, 7, '0')").arg(prefix, number);
}

Dialect DialectOf(const QSqlDatabase& database) {
  if (store::IsPostgres(database)) {
    return {"generate_series(1, ?) AS n (i)", PostgresTime, PostgresPadded};
  }
  return {
      "(WITH RECURSIVE s (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ?) "
      "SELECT i FROM s) n",
      SqliteTime, SqlitePadded};
}

// One statement of the generation, its failure said with the server's reason.
bool Exec(QSqlDatabase& database, const QString& sql, const QVariantList& values,
          std::string& failure) {
  QSqlQuery query(database);
  query.setForwardOnly(true);
  // PostgreSQL prepares no VACUUM: a statement without values goes as it is.
  if (values.isEmpty()) {
    if (!query.exec(sql)) {
      failure = store::Failed("cannot generate the store", query).text.toStdString();
      return false;
    }
    return true;
  }
  if (!query.prepare(sql)) {
    failure = store::Failed("cannot generate the store", query).text.toStdString();
    return false;
  }
  for (const QVariant& value : values) query.addBindValue(value);
  if (!query.exec()) {
    failure = store::Failed("cannot generate the store", query).text.toStdString();
    return false;
  }
  return true;
}

// Run x's outcome: a FAIL in twenty, whose pair the next run retests; an ERROR in 97; an
// aborted run in 500 (no attempt).
QString OutcomeOf(const QString& x) {
  return QString(
             "CASE WHEN (%1) % 500 = 7 THEN 'ABORTED' WHEN (%1) % 20 = 0 THEN 'FAIL' "
             "WHEN (%1) % 97 = 0 THEN 'ERROR' ELSE 'PASS' END")
      .arg(x);
}

// One side's units straight from the rule the runs were made by, as the upkeep would have
// kept them (the tests hold the upkeep to the runs; here the rule is followed): unit u is
// attempted by run u, and a unit whose run failed by run u + 1 as well; run 1 retests unit 0;
// a unit whose one run was aborted has no row.
QString UnitsOfSide(const Dialect& d, const char* side, const char* prefix, const char* revision) {
  QStringList picked;
  const auto attempt = [&](const QString& x) {
    const QString at = QString("(%1 + (%2) * 60)").arg(kFirstRunEpoch).arg(x);
    const QString local = QString("(%1 + (%2) * 60 + 10800)").arg(kFirstRunEpoch).arg(x);
    return QStringList{d.time(at, "yyyy-MM-ddThh:mm:ss.000Z"),
                       d.padded("gen-", x),
                       QString("'station-' || ((%1) % 8)").arg(x),
                       QString("'jig-' || ((%1) % 8)").arg(x),
                       QString("'lot-' || ((%1) / 20000)").arg(x),
                       QString("'%1'").arg(revision),
                       QString("'operator-' || ((%1) % 3)").arg(x),
                       OutcomeOf(x),
                       d.time(local, "yyyy-MM-dd")};
  };
  const QStringList first = attempt("f");
  const QStringList second = attempt("s");
  const QStringList latest = attempt("l");
  for (const QStringList* place : {&first, &second, &latest}) {
    for (const QString& value : *place) {
      picked << (place == &second ? "CASE WHEN two THEN " + value + " END" : value);
    }
  }
  const QString fail = "CASE WHEN %1 = 'FAIL' THEN 1 ELSE 0 END";
  const QString error = "CASE WHEN %1 = 'ERROR' THEN 1 ELSE 0 END";
  return QString(
             "INSERT INTO units SELECT %1, '%2', %3, CASE WHEN two THEN 2 ELSE 1 END, "
             "%4 + CASE WHEN two THEN %5 ELSE 0 END, %6 + CASE WHEN two THEN %7 ELSE 0 END "
             "FROM (SELECT u, two, CASE WHEN u = 0 THEN 1 ELSE u END AS f, u + 1 AS s, "
             " CASE WHEN two THEN u + 1 WHEN u = 0 THEN 1 ELSE u END AS l FROM "
             " (SELECT i - 1 AS u, (i - 1) % 20 = 0 AND i > 1 AND i <= ? AS two FROM %8) p "
             " WHERE u = 0 OR (u % 20 <> 1 AND u % 500 <> 7)) g")
      .arg(d.padded(prefix, "u"), side, picked.join(", "), fail.arg(OutcomeOf("f")),
           fail.arg(OutcomeOf("s")), error.arg(OutcomeOf("f")), error.arg(OutcomeOf("s")),
           d.series);
}

// The runs, the steps of the month, the faults, the channels and the units, in one transaction.
}  // namespace

bool GenerateLineStore(QSqlDatabase& database, int runs_made, const QString& steps_from,
                       const QString& steps_until, std::string& failure) {
  const Dialect d = DialectOf(database);
  const QString at = QString("(%1 + i * 60)").arg(kFirstRunEpoch);
  const QString local = QString("(%1 + i * 60 + 10800)").arg(kFirstRunEpoch);
  // Run i: a FAIL in twenty, whose pair is retested by the next run; an ERROR in 97; an
  // aborted run in 500 (no attempt); eight stations, each its own jig; three operators; a lot
  // of 20,000.
  const QString runs =
      QString(
          "INSERT INTO runs (id, alarm_serial, relay_serial, known_good, station, jig, lot, "
          "operator_name, alarm_revision, relay_revision, program_version, patterns, "
          "started_utc, started_local, started_day, ended_utc, outcome, first_failing_step, "
          "settle_limit_ms, confirm_reads, step_limit_ms, reply_timeout_ms, resolution_ms, "
          "wrote_to_ports, alarm_attempt, relay_attempt, reference) "
          "SELECT %1, %2, %3, '', 'station-' || (i % 8), 'jig-' || (i % 8), "
          "'lot-' || (i / 20000), 'operator-' || (i % 3), 'B', 'C', '1.0', 'full', "
          "%4, %5, %6, %7, outcome, CASE WHEN outcome = 'FAIL' THEN 2 END, 30, 3, 300, 50, 1.15, "
          "1, CASE WHEN outcome = 'ABORTED' THEN 0 ELSE 1 END, "
          "CASE WHEN outcome = 'ABORTED' THEN 0 ELSE 1 END, 0 "
          "FROM (SELECT i, i - CASE WHEN i % 20 = 1 THEN 1 ELSE 0 END AS u, "
          " %9 AS outcome FROM %8) g")
          .arg(d.padded("gen-", "i"), d.padded("KV1-", "u"), d.padded("KV2-", "u"),
               d.time(at, "yyyy-MM-ddThh:mm:ss.000Z"),
               d.time(local, "yyyy-MM-ddThh:mm:ss.000+03:00"), d.time(local, "yyyy-MM-dd"),
               d.time(at + " + 1", "yyyy-MM-ddThh:mm:ss.000Z"), d.series, OutcomeOf("i"));
  const QString steps =
      "INSERT INTO steps (run_id, step_index, relays, expected, read_inputs, polls, replies, "
      "confirmed, settle_ms, duration_ms, channel_settle_us, channel_settled_after_us, "
      "channel_chatter, channel_results) "
      "SELECT r.id, n.i, 255, 255, 255, 9, 9, 1, 8.5, 12.0, "
      "'8500,8500,8500,8500,8500,8500,8500,8500', '7400,7400,7400,7400,7400,7400,7400,7400', "
      "'0,0,0,0,0,0,0,0', 'pass,pass,pass,pass,pass,pass,pass,pass' "
      "FROM runs r CROSS JOIN " +
      d.series + " WHERE r.started_day BETWEEN ? AND ?";
  const QString faults =
      "INSERT INTO faults (run_id, ordinal, kind, channel, other, first_step, text) "
      "SELECT id, 1, 'stuck_at_0', 3, 0, 2, 'channel 3 stuck at 0' FROM runs "
      "WHERE outcome = 'FAIL'";
  // Every run's eight channels, as the store keeps them for capability and the charts: settle
  // times spread over 0.5 ms by the run and the channel; channel 3 wrong where the run failed.
  const QString spread = "((r.k * 7 + n.i * 3) % 11) * 0.05";
  const QString channels =
      "INSERT INTO channel_settles (run_id, channel, earliest_ms, latest_ms, verdict, marginal) "
      "SELECT r.id, n.i, 7.4 + " +
      spread + ", 8.5 + " + spread +
      ", CASE WHEN r.outcome = 'FAIL' AND n.i = 3 THEN 'fail' ELSE 'pass' END, 0 "
      "FROM (SELECT id, outcome, CAST(substr(id, 5) AS INTEGER) AS k FROM runs) r CROSS JOIN " +
      d.series;
  if (!database.transaction()) {
    failure = "cannot begin: " + database.lastError().text().toStdString();
    return false;
  }
  const bool made = Exec(database, runs, {runs_made}, failure) &&
                    Exec(database, steps, {18, steps_from, steps_until}, failure) &&
                    Exec(database, faults, {}, failure) && Exec(database, channels, {8}, failure);
  // The runs' own copy of their channels, as the store's upgrade makes it.
  if (made) {
    if (const Done filled = store::FillRunChannelBounds(database); !filled) {
      failure = filled.error().text.toStdString();
      database.rollback();
      return false;
    }
  }
  const bool units =
      made &&
      Exec(database, UnitsOfSide(d, "alarm", "KV1-", "B"), {runs_made, runs_made + 1}, failure) &&
      Exec(database, UnitsOfSide(d, "relay", "KV2-", "C"), {runs_made, runs_made + 1}, failure);
  if (!units || !database.commit()) {
    if (failure.empty()) failure = "cannot commit: " + database.lastError().text().toStdString();
    database.rollback();
    return false;
  }
  // The planner's figures, as a line's store has them once it has lived a while.
  if (!store::IsPostgres(database)) return Exec(database, "ANALYZE", {}, failure);
  for (const char* table : {"runs", "steps", "faults", "units", "channel_settles"}) {
    if (!Exec(database, QString("VACUUM ANALYZE %1").arg(table), {}, failure)) return false;
  }
  return true;
}

}  // namespace kovit::bench
