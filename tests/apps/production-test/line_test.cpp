// A line of ten stations forwarding to its PostgreSQL through what a line's network and
// server do to it: the server stopped and started again, the network cut silently, a station
// killed mid-forward, a run the server refuses. At the end every run kept at a station is on
// the server exactly once, the refused one set aside and named, every queue empty, and the
// units table what the runs themselves say.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "store/results_store.h"
#include "testkit/line_station.h"
#include "testkit/own_postgres.h"
#include "testkit/run_program.h"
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
  if (!server) GTEST_SKIP() << why;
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
  for (auto& station : stations) station->Start();

  RunFor(8000);
  ASSERT_TRUE(server->StopServer(&why)) << why;
  RunFor(8000);
  ASSERT_TRUE(server->StartServer(&why)) << why;
  RunFor(8000);
  proxy.Stall();
  RunFor(4000);
  // A forward hangs on the silent network now: a station killed in it.
  LineStation& killed = *stations[2];
  const bool was_busy = killed.KillRunInFlight();
  RunFor(4000);
  proxy.Pass();
  RunFor(6000);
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
