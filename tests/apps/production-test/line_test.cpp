// A line of ten stations forwarding to its PostgreSQL through what a line's network and
// server do to it: the server stopped and started again, the network cut silently, a station
// killed mid-forward, a run the server refuses. Beside the runs go what the stations find and
// do about their jigs: one jig FAILs alike until it is held, and is released; another's
// known-good relay slows until a drift warning holds it, and the jig, mended, is marked
// serviced; two more stations mark theirs while the server is stopped and while the network is
// silent. At the end every run kept at a station is on the server exactly once, the refused one
// set aside and named, every queue empty, the units table what the runs themselves say; every
// row of the jigs' (marks, warnings, holds, suspect FAILs, releases) is on the server exactly
// as the stations have them, and the drift, stations and suspects reports there say what the
// stations' say together, the mark having ended the warning on the server's drift report too.
// No run or task held its operator longer than the forward try's bound after its verdict.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "store/results_store.h"
#include "testkit/line_station.h"
#include "testkit/own_postgres.h"
#include "testkit/run_program.h"
#include "tests/store/jig_rows.h"
#include "tests/store/sample_runs.h"
#include "tests/support/tcp_proxy.h"
#include "tests/support/wait.h"

namespace kovit {
namespace {

using store::ResultsStore;
using testing::LineStation;
using testing::OwnPostgres;

constexpr int kStations = 10;
// The lot the line's own rule refuses on the server, which the stations' files take.
constexpr const char* kRecalledLot = "RECALLED-7";

std::set<QString> Ids(ResultsStore& store, const QString& where_sql = {}) {
  std::set<QString> ids;
  QSqlQuery query(store.Database());
  EXPECT_TRUE(query.exec("SELECT id FROM runs " + where_sql))
      << query.lastError().text().toStdString();
  while (query.next()) ids.insert(query.value(0).toString());
  return ids;
}

int Count(ResultsStore& store, const QString& sql) {
  QSqlQuery query(store.Database());
  EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": "
                               << query.lastError().text().toStdString();
  return query.next() ? query.value(0).toInt() : -1;
}

// A report's rows over the line's days (yesterday, for the baseline brought in, to tomorrow),
// as CSV without its header.
std::multiset<std::string> ReportRows(const std::string& kind, const QString& where) {
  const QDate today = QDate::currentDate();
  const auto report = testing::RunProgram(
      KOVIT_PRODUCTION_TEST,
      {"--report", kind, "--since", today.addDays(-1).toString(Qt::ISODate).toStdString(),
       "--until", today.addDays(1).toString(Qt::ISODate).toStdString(), "--format", "csv",
       "--store", where.toStdString()});
  EXPECT_EQ(report.exit_status, 0) << kind << ": " << report.err;
  std::multiset<std::string> rows;
  const QStringList lines = QString::fromStdString(report.out).split("\r\n", Qt::SkipEmptyParts);
  for (qsizetype i = 1; i < lines.size(); ++i) rows.insert(lines[i].toStdString());
  return rows;
}

bool Holds(const std::multiset<std::string>& rows, const QString& text) {
  return std::any_of(rows.begin(), rows.end(), [&text](const std::string& row) {
    return QString::fromStdString(row).contains(text);
  });
}

// A station's jig held, as its own store says.
bool Held(const LineStation& station) {
  auto local = ResultsStore::Open(station.Store(), ResultsStore::Mode::kExisting);
  if (!local) return false;
  QSqlQuery query((*local)->Database());
  return query.exec("SELECT COUNT(*) FROM jig_holds") && query.next() && query.value(0).toInt() > 0;
}

// The known-good relay module's 25 runs on `station`'s jig, yesterday: the baseline of its
// chart, brought into the station's store and the line's as a store of the days before would
// have them. Channel 5 settles at 10 and 10.5 ms by turns, the others at 100 ms, so that only a
// channel 5 that slows is warned of.
void BringInTheBaseline(const LineStation& station, const QString& folder, const QString& line) {
  QDir().mkpath(folder);
  const QDateTime first(QDate::currentDate().addDays(-1), QTime(8, 0));
  for (int n = 1; n <= 25; ++n) {
    auto run = testing::SampleRun(QString("%1-base-%2").arg(station.plan().name).arg(n),
                                  QString("%1-B%2").arg(station.plan().name).arg(n).toStdString(),
                                  (station.plan().name + "-KG").toStdString(),
                                  record::Outcome::kPass, first.addSecs(60 * n));
    run.station = station.plan().name.toStdString();
    run.jig = station.Jig().toStdString();
    run.known_good = record::KnownGood::kRelay;
    run.setup.patterns = record::PatternSet::kQuick;
    run.setup.limits.settle = std::chrono::milliseconds(200);
    run.setup.limits.step = std::chrono::milliseconds(600);
    for (auto& step : run.result.steps) {
      for (int c = 0; c < 8; ++c) {
        const double ms = c == 4 ? (n % 2 == 1 ? 10.0 : 10.5) : 100.0;
        step.channels[c].settled_after = std::chrono::microseconds(qRound64(ms * 1000));
        step.channels[c].settle = std::chrono::microseconds(qRound64((ms + 1.1) * 1000));
      }
    }
    QFile file(folder + "/" + run.id + ".json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(record::RecordJson(run)), record::RecordJson(run).size());
  }
  for (const QString& store : {station.Store(), line}) {
    const auto imported = testing::RunProgram(
        KOVIT_PRODUCTION_TEST, {"--import", folder.toStdString(), "--store", store.toStdString()});
    ASSERT_EQ(imported.out, "25 added, 0 already in the store, 0 refused\n") << imported.err;
  }
}

// Lets the event loop run the stations for a while.
void RunFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Which stations hold a run still, since when, and what each run has said so far.
std::string StillRunning(const std::vector<std::unique_ptr<LineStation>>& stations) {
  std::string said;
  for (const auto& station : stations) {
    if (!station->Busy() || station->Runs().empty()) continue;
    const LineStation::Run& run = station->Runs().back();
    said += "\n  " + station->plan().name.toStdString() + ": " + run.alarm_serial.toStdString() +
            " started at " + std::to_string(run.started_ms) + " ms, now " +
            std::to_string(station->Elapsed()) +
            " ms, saying so far: " + station->ErrSoFar().toStdString();
  }
  return said;
}

TEST(Line, TenStationsThroughOutagesLoseNothingAndDoubleNothing) {
  std::string why;
  const auto server = OwnPostgres::Start(&why);
  ASSERT_TRUE(server) << why;
  ASSERT_TRUE(ResultsStore::Open(server->Address(), ResultsStore::Mode::kCreate));
  std::string out;
  ASSERT_TRUE(server->Superuser(QString("ALTER TABLE runs ADD CONSTRAINT lot_not_recalled "
                                        "CHECK (lot IS NULL OR lot <> '%1')")
                                    .arg(kRecalledLot),
                                &out))
      << out;
  testing::TcpProxy proxy(server->Port());
  ASSERT_NE(proxy.Port(), 0);

  QTemporaryDir folder;
  std::vector<std::unique_ptr<LineStation>> stations;
  for (int n = 1; n <= kStations; ++n) {
    LineStation::Plan plan;
    plan.program = KOVIT_PRODUCTION_TEST;
    plan.name = QString("station-%1").arg(n, 2, 10, QChar('0'));
    plan.folder = folder.filePath(plan.name);
    plan.extra = {"--line-store", server->AddressThrough(proxy.Port())};
    stations.push_back(std::make_unique<LineStation>(plan));
  }
  // The jig that FAILs alike, and the one whose known-good relay slows past its baseline.
  LineStation& bridged = *stations[6];
  simulator::JigSettings bridge;
  bridge.bridged = {{4, 5}};
  bridged.PlaceOnJig(bridge);
  LineStation& worn = *stations[8];
  BringInTheBaseline(worn, folder.filePath("baseline"), server->Address());
  simulator::JigSettings slow;
  slow.slow = {{5, std::chrono::milliseconds(60)}};
  worn.PlaceOnJig(slow);
  const auto mark = [](const LineStation& station) {
    return QStringList{"--mark-jig",  "serviced",  "--jig",
                       station.Jig(), "--station", station.plan().name};
  };
  for (auto& station : stations) station->Start();

  RunFor(8000);
  ASSERT_TRUE(server->StopServer(&why)) << why;
  // A mark while the server is away waits in the queue, behind the runs before it.
  stations[0]->DoNext(mark(*stations[0]));
  RunFor(8000);
  ASSERT_TRUE(server->StartServer(&why)) << why;
  RunFor(4000);
  // The jig held by its FAILs alike is mended and released.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Held(bridged); }, 60000))
      << "three FAILs alike did not hold " << bridged.Jig().toStdString() << " within 60 s";
  bridged.PlaceOnJig({});
  bridged.DoNext({"--release-jig", bridged.Jig(), "--reason", "the bridge was cut", "--operator",
                  "Engineer", "--station", bridged.plan().name});
  RunFor(4000);
  proxy.Stall();
  // A mark while the network is silent: its try ends within its bound, and it waits.
  stations[1]->DoNext(mark(*stations[1]));
  RunFor(4000);
  // A forward hangs on the silent network now: a station killed in it.
  LineStation& killed = *stations[2];
  const bool was_busy = killed.KillRunInFlight();
  RunFor(4000);
  proxy.Pass();
  RunFor(6000);
  // The slowing relay's warning held its jig; forwarded, the line's drift report warns of it.
  // The jig is mended and marked serviced at the station.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Held(worn); }, 60000))
      << "the slow relay did not hold " << worn.Jig().toStdString() << " within 60 s";
  const auto worn_forwarded = testing::RunProgram(
      KOVIT_PRODUCTION_TEST, {"--forward", "--store", worn.Store().toStdString(), "--line-store",
                              server->Address().toStdString()});
  ASSERT_EQ(worn_forwarded.exit_status, 0) << worn_forwarded.err;
  const QString worn_row = worn.Jig() + ",known-good relay," + worn.plan().name + "-KG";
  EXPECT_TRUE(Holds(ReportRows("drift", server->Address()), worn_row))
      << "the line's drift report does not warn of the worn jig before its mark";
  worn.PlaceOnJig({});
  worn.DoNext(mark(worn));
  LineStation& recalled = *stations[4];
  // One run of the lot at least, however long the busy machine makes a run take.
  const std::size_t runs_before = recalled.Runs().size();
  recalled.SetNextExtra({"--lot", kRecalledLot});
  ASSERT_TRUE(QTest::qWaitFor([&] { return recalled.Runs().size() > runs_before; }, 60000))
      << "no run of the recalled lot started within 60 s";
  RunFor(1500);
  recalled.SetNextExtra({});
  RunFor(20000);
  for (auto& station : stations) station->StopStarting();
  // A run's last forward may wait out its bounds (connect, answer) on a loaded machine, and
  // a sanitizer build runs each program slower still.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return std::none_of(stations.begin(), stations.end(),
                            [](const auto& s) { return s->Busy(); });
      },
      120000))
      << "a station's last run had not ended 120 s after the line stopped starting runs:"
      << StillRunning(stations);

  // What each station kept, and what it still holds: forwarded straight to the server now.
  std::set<QString> kept;
  std::set<QString> refused;
  for (auto& station : stations) {
    const auto forwarded = testing::RunProgram(
        KOVIT_PRODUCTION_TEST, {"--forward", "--store", station->Store().toStdString(),
                                "--line-store", server->Address().toStdString()});
    auto local = ResultsStore::Open(station->Store(), ResultsStore::Mode::kExisting);
    ASSERT_TRUE(local) << local.error().text.toStdString();
    const auto ids = Ids(**local);
    kept.insert(ids.begin(), ids.end());
    const auto recalled_ids = Ids(**local, QString("WHERE lot = '%1'").arg(kRecalledLot));
    refused.insert(recalled_ids.begin(), recalled_ids.end());
    EXPECT_EQ(Count(**local, "SELECT COUNT(*) FROM outbox WHERE set_aside = 0"), 0)
        << station->plan().name.toStdString() << ": " << forwarded.err;
    EXPECT_EQ(Count(**local, "SELECT COUNT(*) FROM outbox WHERE set_aside <> 0"),
              int(recalled_ids.size()));
    for (const QString& id : recalled_ids) {
      EXPECT_NE(forwarded.err.find(id.toStdString()), std::string::npos) << forwarded.err;
      EXPECT_NE(forwarded.err.find("lot_not_recalled"), std::string::npos) << forwarded.err;
    }
  }
  ASSERT_FALSE(refused.empty()) << "no run of the recalled lot was made";
  // The server was stopped since the schema was made: a connection of now.
  auto line = ResultsStore::Open(server->Address(), ResultsStore::Mode::kAsItIs);
  ASSERT_TRUE(line) << line.error().text.toStdString();
  std::set<QString> expected;
  std::set_difference(kept.begin(), kept.end(), refused.begin(), refused.end(),
                      std::inserter(expected, expected.end()));
  EXPECT_EQ(Ids(**line), expected);
  EXPECT_EQ(Count(**line, "SELECT COUNT(*) FROM runs"), int(expected.size()));

  // Every row of the jigs' on the server exactly once, as the stations have them together.
  std::map<std::string, std::size_t> rows_of;
  for (const testing::JigTable& table : testing::kJigTables) {
    std::multiset<std::string> at_stations;
    for (auto& station : stations) {
      auto local = ResultsStore::Open(station->Store(), ResultsStore::Mode::kExisting);
      ASSERT_TRUE(local) << local.error().text.toStdString();
      const auto rows = testing::Rows(**local, table);
      at_stations.insert(rows.begin(), rows.end());
    }
    EXPECT_EQ(testing::Rows(**line, table), at_stations) << table.table;
    rows_of[table.table] = at_stations.size();
  }
  // Three marks, both holds and the release at least; the warning; the three FAILs alike.
  EXPECT_GE(rows_of["jig_marks"], 3u);
  EXPECT_GE(rows_of["jig_holds"], 2u);
  EXPECT_GE(rows_of["jig_releases"], 1u);
  EXPECT_GE(rows_of["jig_warnings"], 1u);
  EXPECT_GE(rows_of["suspect_fails"], 3u);
  // The reports on the server say what the stations' say, each of its own jig; but for the
  // runs the server refused, which the station with the recalled lot counts and the server
  // does not.
  const auto but_recalled = [&recalled](std::multiset<std::string> rows) {
    for (auto row = rows.begin(); row != rows.end();) {
      row = row->rfind(recalled.plan().name.toStdString() + ",", 0) == 0 ? rows.erase(row)
                                                                         : std::next(row);
    }
    return rows;
  };
  for (const char* kind : {"drift", "stations", "suspects"}) {
    std::multiset<std::string> at_stations;
    for (auto& station : stations) {
      const auto rows = ReportRows(kind, station->Store());
      at_stations.insert(rows.begin(), rows.end());
    }
    EXPECT_EQ(but_recalled(ReportRows(kind, server->Address())), but_recalled(at_stations)) << kind;
  }
  // The mark at the station ended the warning on the line's drift report.
  EXPECT_FALSE(Holds(ReportRows("drift", server->Address()), worn_row));
  EXPECT_TRUE(Holds(ReportRows("suspects", server->Address()), bridged.Jig()));

  // However the server and the network went, a run (or a mark, a release) held its operator
  // no longer than its try's bound after its verdict, and the program's own ending.
  qint64 longest_ms = 0;
  int runs = 0;
  for (auto& station : stations) {
    for (const LineStation::Run& run : station->Runs()) {
      if (run.exit_status < 0 || run.verdict_ms < 0) continue;
      ++runs;
      longest_ms = std::max(longest_ms, run.ended_ms - run.verdict_ms);
    }
  }
  std::cout << expected.size() << " runs on the server; " << rows_of["jig_marks"] << " marks, "
            << rows_of["jig_warnings"] << " warnings, " << rows_of["jig_holds"] << " holds, "
            << rows_of["suspect_fails"] << " suspect FAILs, " << rows_of["jig_releases"]
            << " releases; the longest a run or task held its operator after its verdict: "
            << longest_ms << " ms (of " << runs << ")" << std::endl;
  RecordProperty("longest_after_verdict_ms", static_cast<int>(longest_ms));
  EXPECT_LT(longest_ms, 6000 + 2000);
  // A sanitizer build runs each program slower: ten a run in a few seconds still make a line.
  EXPECT_GT(expected.size(), 100u) << "ten stations for a minute";
  EXPECT_TRUE(was_busy) << "the station to kill had no run in flight";

  // Units as the runs themselves say: each alarm module's attempts and their outcomes.
  EXPECT_EQ(Count(**line,
                  "SELECT COUNT(*) FROM ("
                  " SELECT alarm_serial AS serial, COUNT(*) AS attempts,"
                  "  SUM(CASE WHEN outcome = 'FAIL' THEN 1 ELSE 0 END) AS fails,"
                  "  SUM(CASE WHEN outcome = 'ERROR' THEN 1 ELSE 0 END) AS errors"
                  " FROM runs WHERE alarm_attempt = 1 GROUP BY alarm_serial) r"
                  " FULL JOIN (SELECT serial, attempts, fail_attempts, error_attempts FROM units"
                  "  WHERE side = 'alarm') u ON u.serial = r.serial"
                  " WHERE u.serial IS NULL OR r.serial IS NULL OR u.attempts <> r.attempts"
                  "  OR u.fail_attempts <> r.fails OR u.error_attempts <> r.errors"),
            0);
}

}  // namespace
}  // namespace kovit
