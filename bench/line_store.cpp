#include "bench/line_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/stats.h"
#include "bench/store_rows.h"
#include "store/results_store.h"
#include "store/run_rows.h"
#include "store/sql.h"
#include "store/units.h"
#include "testkit/run_program.h"

namespace kovit::bench {

namespace {

using Clock = std::chrono::steady_clock;
using store::ResultsStore;

constexpr int kRuns = 1000000;
// The month the report asks for; the runs go from 1 January 2025, a minute apart, to late
// November 2026.
constexpr const char* kMonthFirst = "2026-10-01";
constexpr const char* kMonthLast = "2026-10-31";
constexpr qint64 kFirstRunEpoch = 1735689600;  // 2025-01-01T00:00:00Z

double Seconds(Clock::duration time) {
  return std::chrono::duration<double>(time).count();
}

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

// The runs, the steps of the month, the faults and the units, in one transaction.
bool Generate(QSqlDatabase& database, std::string& failure) {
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
          " CASE WHEN i % 500 = 7 THEN 'ABORTED' WHEN i % 20 = 0 THEN 'FAIL' "
          " WHEN i % 97 = 0 THEN 'ERROR' ELSE 'PASS' END AS outcome FROM %8) g")
          .arg(d.padded("gen-", "i"), d.padded("KV1-", "u"), d.padded("KV2-", "u"),
               d.time(at, "yyyy-MM-ddThh:mm:ss.000Z"),
               d.time(local, "yyyy-MM-ddThh:mm:ss.000+03:00"), d.time(local, "yyyy-MM-dd"),
               d.time(at + " + 1", "yyyy-MM-ddThh:mm:ss.000Z"), d.series);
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
  if (!database.transaction()) {
    failure = "cannot begin: " + database.lastError().text().toStdString();
    return false;
  }
  const bool made = Exec(database, runs, {kRuns}, failure) &&
                    Exec(database, steps, {18, kMonthFirst, kMonthLast}, failure) &&
                    Exec(database, faults, {}, failure);
  if (made) {
    if (const Done units = store::FillUnitsFromRuns(database); !units) {
      failure = units.error().text.toStdString();
    }
  }
  if (!failure.empty() || !database.commit()) {
    if (failure.empty()) failure = "cannot commit: " + database.lastError().text().toStdString();
    database.rollback();
    return false;
  }
  // The planner's figures, as a line's store has them once it has lived a while.
  return Exec(database, store::IsPostgres(database) ? "VACUUM ANALYZE" : "ANALYZE", {}, failure);
}

// The program's yield report over the month, median of five runs, in seconds.
double YieldReportSeconds(const QString& where, std::string& failure) {
  std::vector<double> seconds;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    const auto outcome = testing::RunProgram(
        KOVIT_PRODUCTION_TEST, {"--report", "yield", "--since", kMonthFirst, "--until", kMonthLast,
                                "--store", where.toStdString()});
    seconds.push_back(Seconds(Clock::now() - start));
    if (outcome.exit_status != 0) {
      failure = "exit " + std::to_string(outcome.exit_status) + ": " + outcome.err;
    }
  }
  return Summarise(seconds).median;
}

// Runs added one by one, each in its own transaction as a station adds it: with the units'
// upkeep, and without it (the floor), alternating by round. Each run is a new alarm module
// beside a relay module the store has seen: one new units row, one kept one.
bool MeasureAdding(ResultsStore& store, const record::RunRecord& pair, bool quick,
                   const std::string& name, Figures& figures, std::string& failure) {
  QSqlDatabase database = store.Database();
  const int rounds = quick ? 3 : 7;
  constexpr int kRunsARound = 40;
  std::vector<double> kept_ms;
  std::vector<double> floor_ms;
  int n = 0;
  const auto add = [&](bool with_units) -> double {
    const auto start = Clock::now();
    for (int r = 0; r < kRunsARound; ++r) {
      record::RunRecord run = NthUnit(pair, 3000000 + ++n);
      run.relay_serial = "KV2-" + std::to_string(10000000 + (n * 7919) % 900000).substr(1);
      if (!database.transaction()) {
        failure = "cannot begin: " + database.lastError().text().toStdString();
        return 0;
      }
      const auto added = with_units ? store::AddRun(database, run, QString())
                                    : store::AddRunRows(database, run, QString());
      if (!added || !database.commit()) {
        failure =
            added ? database.lastError().text().toStdString() : added.error().text.toStdString();
        database.rollback();
        return 0;
      }
    }
    return Seconds(Clock::now() - start) * 1000 / kRunsARound;
  };
  for (int round = 0; round < rounds && failure.empty(); ++round) {
    // Which goes first changes by round: neither gains from a warmer cache.
    if (round % 2 == 0) {
      kept_ms.push_back(add(true));
      floor_ms.push_back(add(false));
    } else {
      floor_ms.push_back(add(false));
      kept_ms.push_back(add(true));
    }
  }
  if (!failure.empty()) return false;
  figures[name + ": add a run"] = FromRounds(kept_ms, "%.2f ms");
  figures[name + ": add a run, no units"] = FromRounds(floor_ms, "%.2f ms");
  return true;
}

void NotMeasuredAt(const std::string& name, const std::string& why, Figures& figures) {
  for (const char* figure : {": yield report", ": add a run", ": add a run, no units"}) {
    figures[name + figure] = NotMeasured(why);
  }
}

// Generates the store at `where`, then measures the report and the adding on it.
void MeasureAt(const QString& where, const std::string& name, const record::RunRecord& pair,
               bool quick, Figures& figures) {
  std::fprintf(stderr, "%s: generating %d runs...\n", name.c_str(), kRuns);
  auto opened = ResultsStore::Open(where, ResultsStore::Mode::kCreate);
  if (!opened) return NotMeasuredAt(name, opened.error().text.toStdString(), figures);
  std::string failure;
  {
    QSqlDatabase database = (*opened)->Database();
    const auto start = Clock::now();
    if (!Generate(database, failure)) return NotMeasuredAt(name, failure, figures);
    figures[name + ": generation"] = Once(Seconds(Clock::now() - start), "%.1f s");
  }
  const double yield_s = YieldReportSeconds(where, failure);
  figures[name + ": yield report"] =
      failure.empty() ? Once(yield_s * 1000, "%.1f ms") : NotMeasured(failure);
  failure.clear();
  if (!MeasureAdding(**opened, pair, quick, name, figures, failure)) {
    figures[name + ": add a run"] = figures[name + ": add a run, no units"] = NotMeasured(failure);
  }
}

// psql as the server's superuser, for making and dropping the bench's own database.
bool AsSuperuser(const QString& sql, std::string& failure) {
  QProcess psql;
  psql.start("runuser", {"-u", "postgres", "--", "psql", "-q", "-v", "ON_ERROR_STOP=1", "-c", sql});
  if (!psql.waitForFinished(120000) || psql.exitStatus() != QProcess::NormalExit ||
      psql.exitCode() != 0) {
    failure = "psql as postgres: " + psql.readAllStandardError().toStdString() +
              psql.errorString().toStdString();
    return false;
  }
  return true;
}

// The same server and role as KOVIT_TEST_POSTGRES, in a database the bench makes and drops:
// the tests' database is left alone. The role's password line is copied for that database
// into a password file of the bench's own, the server's client conventions unchanged.
void MeasurePostgres(const record::RunRecord& pair, bool quick, Figures& figures) {
  const std::string name = "store: 1,000,000 runs, PostgreSQL";
  const QString test_server = qEnvironmentVariable("KOVIT_TEST_POSTGRES");
  if (test_server.isEmpty()) {
    NotMeasuredAt(name, "skipped: KOVIT_TEST_POSTGRES names no server (tools/test-postgres.sh)",
                  figures);
    return;
  }
  QUrl address(test_server);
  const QString test_database = address.path().mid(1);
  const QString database = QString("kovit_bench_%1").arg(QCoreApplication::applicationPid());
  QTemporaryDir folder;
  QFile passwords(qEnvironmentVariable("PGPASSFILE", QDir::homePath() + "/.pgpass"));
  QFile own(folder.filePath("pgpass"));
  QByteArray lines;
  if (passwords.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : passwords.readAll().split('\n')) {
      const QList<QByteArray> fields = line.split(':');
      if (fields.size() >= 5 && fields[2] == test_database.toUtf8()) {
        QList<QByteArray> copied = fields;
        copied[2] = database.toUtf8();
        lines += copied.join(':') + '\n';
      }
    }
  }
  if (!folder.isValid() || !own.open(QIODevice::WriteOnly) ||
      !own.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || own.write(lines) < 0) {
    NotMeasuredAt(name, "cannot write the bench's password file", figures);
    return;
  }
  own.close();
  std::string failure;
  if (!AsSuperuser(QString("CREATE DATABASE %1 OWNER %2").arg(database, address.userName()),
                   failure)) {
    NotMeasuredAt(name, failure, figures);
    return;
  }
  const QByteArray before = qgetenv("PGPASSFILE");
  qputenv("PGPASSFILE", own.fileName().toLocal8Bit());
  address.setPath("/" + database);
  MeasureAt(address.toString(), name, pair, quick, figures);
  if (before.isNull()) {
    qunsetenv("PGPASSFILE");
  } else {
    qputenv("PGPASSFILE", before);
  }
  if (!AsSuperuser(QString("DROP DATABASE %1 WITH (FORCE)").arg(database), failure)) {
    std::fprintf(stderr, "the bench's database %s is left: %s\n", qPrintable(database),
                 failure.c_str());
  }
}

}  // namespace

void MeasureLineStore(bool quick, Figures& figures) {
  const auto pair = GoodPairsRecord();
  if (!pair) {
    for (const char* backend :
         {"store: 1,000,000 runs, SQLite", "store: 1,000,000 runs, PostgreSQL"}) {
      NotMeasuredAt(backend, "no good pair's record from the jig simulator", figures);
    }
    return;
  }
  QTemporaryDir folder;
  MeasureAt(folder.filePath("line.sqlite"), "store: 1,000,000 runs, SQLite", *pair, quick, figures);
  MeasurePostgres(*pair, quick, figures);
}

}  // namespace kovit::bench
