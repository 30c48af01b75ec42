#include "bench/line_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "bench/generated_store.h"
#include "bench/stats.h"
#include "bench/store_rows.h"
#include "board/board_pages.h"
#include "board/line_state.h"
#include "store/channel_settles.h"
#include "store/results_store.h"
#include "store/run_rows.h"
#include "store/sql.h"
#include "store/units.h"
#include "testkit/own_postgres.h"
#include "testkit/run_program.h"
#include "testkit/test_server.h"

namespace kovit::bench {

namespace {

using Clock = std::chrono::steady_clock;
using store::ResultsStore;

constexpr int kRuns = 1000000;
// The month the report asks for; the runs go from 1 January 2025, a minute apart, to late
// November 2026.
constexpr const char* kMonthFirst = "2026-10-01";
constexpr const char* kMonthLast = "2026-10-31";

double Seconds(Clock::duration time) {
  return std::chrono::duration<double>(time).count();
}

// A report of the program over the month (`report`: --report's kind and more options), median
// of five runs, in seconds.
double ReportSeconds(const QString& where, const std::vector<std::string>& report,
                     std::string& failure) {
  std::vector<std::string> arguments{"--report"};
  arguments.insert(arguments.end(), report.begin(), report.end());
  arguments.insert(arguments.end(),
                   {"--since", kMonthFirst, "--until", kMonthLast, "--store", where.toStdString()});
  std::vector<double> seconds;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    const auto outcome = testing::RunProgram(KOVIT_PRODUCTION_TEST, arguments);
    seconds.push_back(Seconds(Clock::now() - start));
    if (outcome.exit_status != 0) {
      failure = "exit " + std::to_string(outcome.exit_status) + ": " + outcome.err;
    }
  }
  return Summarise(seconds).median;
}

double YieldReportSeconds(const QString& where, std::string& failure) {
  return ReportSeconds(where, {"yield"}, failure);
}

// The quality engineer's reports over the month, and the capability report as a page.
struct QualityReport {
  const char* figure;
  std::vector<std::string> report;
};
const std::vector<QualityReport>& QualityReports() {
  static const std::vector<QualityReport> reports{
      {": capability report", {"capability"}},
      {": drift report, all", {"drift", "--all"}},
      {": channels report", {"channels"}},
      {": capability page", {"capability", "--format", "html"}},
  };
  return reports;
}

// Runs added one by one, each in its own transaction as a station adds it: with the units'
// upkeep, and without it (the floor), in turn run by run, so that a busy spell of the disk or
// the server weighs on both alike. As on the line, a run is a new pair (two new units' rows)
// but for one in twenty, which retests the pair before it (two kept rows).
bool MeasureAdding(ResultsStore& store, const record::RunRecord& pair, bool quick,
                   const std::string& name, Figures& figures, std::string& failure) {
  QSqlDatabase database = store.Database();
  const int rounds = quick ? 3 : 9;
  constexpr int kPairsARound = 100;
  std::vector<double> kept_ms;
  std::vector<double> floor_ms;
  int added_of[2] = {0, 0};  // floor, kept: each its own line of units
  // Its statements kept prepared as the store keeps its own.
  store::RunWriter without_units(database);
  const auto add = [&](bool with_units) -> double {
    int& n = added_of[with_units ? 1 : 0];
    ++n;
    const int base = with_units ? 3000000 : 3500000;
    record::RunRecord run = NthUnit(pair, base + n);
    const record::RunRecord unit = NthUnit(pair, base + (n % 20 == 0 ? n - 1 : n));
    run.alarm_serial = unit.alarm_serial;
    run.relay_serial = unit.relay_serial;
    const auto start = Clock::now();
    if (with_units) {
      // As a station adds it, through the store.
      const auto added = store.Add(run, QString());
      if (!added) failure = added.error().text.toStdString();
      return Seconds(Clock::now() - start) * 1000;
    }
    if (!database.transaction()) {
      failure = "cannot begin: " + database.lastError().text().toStdString();
      return 0;
    }
    // Everything the store writes but the units' rows: the run's own and its channels'.
    const auto added = without_units.AddWithoutUnits(run, QString());
    if (!added || !database.commit()) {
      failure =
          added ? database.lastError().text().toStdString() : added.error().text.toStdString();
      database.rollback();
      return 0;
    }
    return Seconds(Clock::now() - start) * 1000;
  };
  for (int round = 0; round < rounds && failure.empty(); ++round) {
    double kept = 0;
    double floor = 0;
    for (int p = 0; p < kPairsARound && failure.empty(); ++p) {
      // Which goes first changes run by run: neither gains from a warmer cache.
      if (p % 2 == 0) {
        kept += add(true);
        floor += add(false);
      } else {
        floor += add(false);
        kept += add(true);
      }
    }
    kept_ms.push_back(kept / kPairsARound);
    floor_ms.push_back(floor / kPairsARound);
  }
  if (!failure.empty()) return false;
  figures[name + ": add a run"] = FromRounds(kept_ms, "%.2f ms");
  figures[name + ": add a run, no units"] = FromRounds(floor_ms, "%.2f ms");
  return true;
}

// The store's own answer over the month, on a connection already open: what the report
// costs a server whose connections take their own time to open. Median of five, in seconds.
double YieldAnswerSeconds(ResultsStore& store, std::string& failure) {
  std::vector<double> seconds;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    const auto yield = store.Yield(QDate::fromString(kMonthFirst, Qt::ISODate),
                                   QDate::fromString(kMonthLast, Qt::ISODate));
    seconds.push_back(Seconds(Clock::now() - start));
    if (!yield) failure = yield.error().text.toStdString();
  }
  return Summarise(seconds).median;
}

// The line board's page of the line now, as the board makes it when the store has changed:
// every station's latest run, its day's yield and faults, its jig's standing, the warnings in
// force and the latest FAILs, read on the board's open connection and drawn. At the store's
// latest run, so that each station's day is a full one. Median of five, in seconds.
double LinePageSeconds(ResultsStore& store, std::string& failure) {
  const auto stations = store.StationsLatest();
  if (!stations || stations->empty()) {
    failure = stations ? "no station in the store" : stations.error().text.toStdString();
    return 0;
  }
  QDateTime latest;
  for (const store::StationLatest& station : *stations) {
    latest = std::max(latest, QDateTime::fromString(station.started_utc, Qt::ISODateWithMs));
  }
  const QDateTime now = latest.addSecs(60);
  std::vector<double> seconds;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    const auto state = board::LineStateIn(store, now);
    if (!state) {
      failure = state.error().text.toStdString();
      return 0;
    }
    const QByteArray page = board::LinePage(*state, now, std::chrono::minutes(10));
    seconds.push_back(Seconds(Clock::now() - start));
    if (page.isEmpty()) failure = "an empty page";
  }
  return Summarise(seconds).median;
}

// Every figure of the store at `name` the same: not measured, or not measurable here.
void AllAt(const std::string& name, const Figure& figure, Figures& figures) {
  for (const char* part :
       {": yield report", ": yield report, empty store", ": yield, the store's answer",
        ": add a run", ": add a run, no units", ": generation", ": line page"}) {
    figures[name + part] = figure;
  }
  for (const QualityReport& report : QualityReports()) figures[name + report.figure] = figure;
}

void NotMeasuredAt(const std::string& name, const std::string& why, Figures& figures) {
  AllAt(name, NotMeasured(why), figures);
}

// SQL as a server's superuser: false with the reason in `failure`.
using Superuser = std::function<bool(const QString& sql, std::string& failure)>;

// Generates the store at `where`, then measures the report and the adding on it; a server's
// superuser writes the generated store out first.
void MeasureAt(const QString& where, const std::string& name, const record::RunRecord& pair,
               bool quick, Figures& figures, const Superuser& superuser = {}) {
  std::fprintf(stderr, "%s: generating %d runs...\n", name.c_str(), kRuns);
  auto opened = ResultsStore::Open(where, ResultsStore::Mode::kCreate);
  if (!opened) return NotMeasuredAt(name, opened.error().text.toStdString(), figures);
  std::string failure;
  // The floor: the same report on the store still empty, the program's start and the store's
  // open (on PostgreSQL, its connection's).
  const double empty_s = YieldReportSeconds(where, failure);
  figures[name + ": yield report, empty store"] =
      failure.empty() ? Once(empty_s * 1000, "%.1f ms") : NotMeasured(failure);
  failure.clear();
  {
    QSqlDatabase database = (*opened)->Database();
    const auto start = Clock::now();
    if (!GenerateLineStore(database, kRuns, kMonthFirst, kMonthLast, failure)) {
      return NotMeasuredAt(name, failure, figures);
    }
    figures[name + ": generation"] = Once(Seconds(Clock::now() - start), "%.1f s");
  }
  // The server writes out what the generator wrote before the reports are timed: a line's
  // server did so long ago, and a report timed while it still does measures the generation.
  if (superuser && !superuser("CHECKPOINT", failure)) {
    return NotMeasuredAt(name, failure, figures);
  }
  const double yield_s = YieldReportSeconds(where, failure);
  figures[name + ": yield report"] =
      failure.empty() ? Once(yield_s * 1000, "%.1f ms") : NotMeasured(failure);
  failure.clear();
  for (const QualityReport& report : QualityReports()) {
    const double report_s = ReportSeconds(where, report.report, failure);
    figures[name + report.figure] =
        failure.empty() ? Once(report_s * 1000, "%.1f ms") : NotMeasured(failure);
    failure.clear();
  }
  const double page_s = LinePageSeconds(**opened, failure);
  figures[name + ": line page"] =
      failure.empty() ? Once(page_s * 1000, "%.1f ms") : NotMeasured(failure);
  failure.clear();
  const double answer_s = YieldAnswerSeconds(**opened, failure);
  figures[name + ": yield, the store's answer"] =
      failure.empty() ? Once(answer_s * 1000, "%.1f ms") : NotMeasured(failure);
  failure.clear();
  if (!MeasureAdding(**opened, pair, quick, name, figures, failure)) {
    figures[name + ": add a run"] = figures[name + ": add a run, no units"] = NotMeasured(failure);
  }
}

// The same server and role as KOVIT_TEST_POSTGRES, in a database the bench makes and drops:
// the tests' database is left alone. The role's password line is copied for that database
// into a password file of the bench's own, the server's client conventions unchanged.
void MeasureOnTestServer(const record::RunRecord& pair, bool quick, Figures& figures) {
  const std::string name = "store: 1,000,000 runs, PostgreSQL";
  const Superuser superuser = [](const QString& sql, std::string& failure) {
    return testing::AsSuperuser("postgres", sql, &failure);
  };
  QUrl address(qEnvironmentVariable("KOVIT_TEST_POSTGRES"));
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
  if (!superuser(QString("CREATE DATABASE %1 OWNER %2").arg(database, address.userName()),
                 failure)) {
    NotMeasuredAt(name, failure, figures);
    return;
  }
  const QByteArray before = qgetenv("PGPASSFILE");
  qputenv("PGPASSFILE", own.fileName().toLocal8Bit());
  address.setPath("/" + database);
  MeasureAt(address.toString(), name, pair, quick, figures, superuser);
  if (before.isNull()) {
    qunsetenv("PGPASSFILE");
  } else {
    qputenv("PGPASSFILE", before);
  }
  if (!superuser(QString("DROP DATABASE %1 WITH (FORCE)").arg(database), failure)) {
    std::fprintf(stderr, "the bench's database %s is left: %s\n", qPrintable(database),
                 failure.c_str());
  }
}

// On the server KOVIT_TEST_POSTGRES names, or else on a cluster of the bench's own, as the
// test suite starts one: only a machine with no PostgreSQL server installed cannot measure
// these rows.
void MeasurePostgres(const record::RunRecord& pair, bool quick, Figures& figures) {
  const std::string name = "store: 1,000,000 runs, PostgreSQL";
  if (!qEnvironmentVariableIsEmpty("KOVIT_TEST_POSTGRES")) {
    return MeasureOnTestServer(pair, quick, figures);
  }
  if (!testing::OwnPostgres::Installed()) {
    return AllAt(name,
                 CannotMeasure("no PostgreSQL server installed (tools/install-deps.sh installs "
                               "it), and none named in KOVIT_TEST_POSTGRES"),
                 figures);
  }
  std::string why;
  const auto own = testing::OwnPostgres::Start(&why);
  if (!own) return NotMeasuredAt(name, "cannot start a PostgreSQL server: " + why, figures);
  std::fprintf(stderr, "%s: on a cluster of the bench's own, %s\n", name.c_str(),
               qPrintable(own->Address()));
  MeasureAt(
      own->Address(), name, pair, quick, figures,
      [&own](const QString& sql, std::string& failure) { return own->Superuser(sql, &failure); });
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
