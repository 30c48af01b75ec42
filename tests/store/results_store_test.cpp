// The store, on a real SQLite file and on a real PostgreSQL server (KOVIT_TEST_POSTGRES,
// which tools/test-postgres.sh starts): the same table of runs in, the same answers out.
#include "store/results_store.h"

#include <gtest/gtest.h>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "tests/store/checked.h"
#include "tests/store/empty_store.h"
#include "tests/store/sample_runs.h"

namespace kovit::store {
namespace {

using production::Fault;
using production::FaultKind;
using production::Outcome;
using testing::Checked;
using testing::SampleRun;

enum class Backend { kSqlite, kPostgres };

class StoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::kSqlite) {
      where_ = folder_.filePath("results.sqlite");
      return;
    }
    std::string why_not;
    where_ = testing::TestPostgres(&why_not);
    if (where_.isEmpty()) GTEST_SKIP() << why_not;
    testing::EmptyTheStore(where_);
  }

  std::unique_ptr<ResultsStore> Open(int up_to = ResultsStore::kSchemaVersion) {
    return Checked(ResultsStore::Open(where_, ResultsStore::Mode::kCreate, up_to));
  }

  QTemporaryDir folder_;
  QString where_;
};

QDateTime At(const char* local) {
  return QDateTime::fromString(local, Qt::ISODate);
}

TEST_P(StoreTest, AnswersTheLinesQuestionsFromItsRuns) {
  auto store = Open();
  ASSERT_TRUE(store);
  const Fault stuck{FaultKind::kStuckAt0, 3, 0, 4, "channel 3 stuck at 0"};
  const Fault bridge{FaultKind::kBridgedOr, 4, 5, 5, "channels 4 and 5 bridged (wired-OR)"};
  const production::RunRecord runs[] = {
      SampleRun("r1", "A1", "R1", Outcome::kPass, At("2026-12-01T08:00:00")),
      SampleRun("r2", "A2", "R2", Outcome::kFail, At("2026-12-01T08:05:00"), {stuck}),
      SampleRun("r3", "A2", "R3", Outcome::kPass, At("2026-12-01T08:10:00")),  // retest
      SampleRun("r4", "A4", "R4", Outcome::kError, At("2026-12-01T09:00:00")),
      SampleRun("r5", "A5", "R5", Outcome::kFail, At("2026-12-02T10:00:00"), {bridge}),
      SampleRun("r6", "A6", "R2", Outcome::kAborted, At("2026-12-02T11:00:00")),
      SampleRun("r7", "A7", "R7", Outcome::kFail, At("2026-12-03T07:00:00"), {stuck}),
  };
  for (const auto& run : runs) {
    ASSERT_EQ(Checked(store->Add(run, "/records/" + run.id + ".json")),
              ResultsStore::Added::kAdded);
  }

  // A unit's history, newest first, on either side of the jig.
  const auto a2 = Checked(store->History("A2"));
  ASSERT_EQ(a2.size(), 2u);
  EXPECT_EQ(a2[0].id, "r3");
  EXPECT_EQ(a2[0].outcome, "PASS");
  EXPECT_EQ(a2[1].outcome, "FAIL");
  EXPECT_EQ(a2[1].record_path, "/records/r2.json");
  const auto r2 = Checked(store->History("R2"));
  ASSERT_EQ(r2.size(), 2u);
  EXPECT_EQ(r2[0].id, "r6");
  EXPECT_TRUE(Checked(store->History("nobody")).empty());
  // A serial number is a value, never SQL.
  EXPECT_TRUE(Checked(store->History("A1' OR '1'='1")).empty());

  const auto yield = Checked(store->Yield(QDate(2026, 12, 1), QDate(2026, 12, 2)));
  ASSERT_EQ(yield.size(), 2u);
  EXPECT_EQ(yield[0].day, "2026-12-01");
  EXPECT_EQ(yield[0].passes, 2);
  EXPECT_EQ(yield[0].fails, 1);
  EXPECT_EQ(yield[0].errors, 1);
  EXPECT_NEAR(yield[0].Yield(), 2.0 / 3.0, 1e-9);
  EXPECT_EQ(yield[1].fails, 1);
  EXPECT_EQ(yield[1].aborted, 1);

  const auto channels = Checked(store->FailuresPerChannel(QDate(2026, 12, 1), QDate(2026, 12, 3)));
  ASSERT_EQ(channels.size(), 3u);
  EXPECT_EQ(channels[0].channel, 3);
  EXPECT_EQ(channels[0].kind, "stuck_at_0");
  EXPECT_EQ(channels[0].count, 2);
  EXPECT_EQ(channels[1].channel, 4);  // a bridge counts on both of its channels
  EXPECT_EQ(channels[2].channel, 5);
  EXPECT_EQ(channels[2].kind, "bridged_or");

  const auto latest = Checked(store->Latest(2));
  ASSERT_EQ(latest.size(), 2u);
  EXPECT_EQ(latest[0].id, "r7");

  // Every step went in with its run, each with its eight measurements as the record has them.
  QSqlQuery count(store->Database());
  ASSERT_TRUE(
      count.exec("SELECT COUNT(*) FROM steps WHERE run_id = 'r2' AND "
                 "channel_results = 'pass,pass,pass,pass,pass,pass,pass,pass'"));
  ASSERT_TRUE(count.next());
  EXPECT_EQ(count.value(0).toInt(), 18);
}

TEST_P(StoreTest, AddingARunTwiceAddsNothing) {
  auto store = Open();
  ASSERT_TRUE(store);
  const auto run = SampleRun("same", "A1", "R1", Outcome::kPass, At("2026-12-01T08:00:00"));
  EXPECT_EQ(Checked(store->Add(run, "")), ResultsStore::Added::kAdded);
  EXPECT_EQ(Checked(store->Add(run, "")), ResultsStore::Added::kAlreadyThere);
  EXPECT_EQ(Checked(store->History("A1")).size(), 1u);
  QSqlQuery count(store->Database());
  ASSERT_TRUE(count.exec("SELECT COUNT(*) FROM steps"));
  ASSERT_TRUE(count.next());
  EXPECT_EQ(count.value(0).toInt(), 18);
}

// A store an older program made is brought up to date, its runs kept.
TEST_P(StoreTest, OlderSchemaIsUpgradedInPlace) {
  {
    auto old = Open(1);
    ASSERT_TRUE(old);
    EXPECT_EQ(Checked(old->SchemaVersion()), 1);
    QSqlQuery insert(old->Database());
    insert.prepare(
        "INSERT INTO runs (id, alarm_serial, relay_serial, known_good, station, operator_name, "
        "program_version, patterns, started_utc, started_local, ended_utc, outcome, "
        "settle_limit_ms, confirm_reads, step_limit_ms, reply_timeout_ms, resolution_ms) "
        "VALUES ('old', 'A9', 'R9', '', 's', 'o', '0.9', 'full', '2026-11-01T08:00:00Z', "
        "'2026-11-01T08:00:00', '2026-11-01T08:00:01Z', 'PASS', 30, 3, 300, 50, 1.1)");
    ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
  }
  auto store = Open();
  ASSERT_TRUE(store);
  EXPECT_EQ(Checked(store->SchemaVersion()), ResultsStore::kSchemaVersion);
  const auto history = Checked(store->History("A9"));
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].id, "old");
  EXPECT_TRUE(history[0].record_path.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest,
                         ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const auto& info) {
                           return info.param == Backend::kSqlite ? "Sqlite" : "Postgres";
                         });

TEST(StoreAddress, APasswordInTheAddressIsRefused) {
  const auto store = ResultsStore::Open("postgresql://line:secret@db.example/results",
                                        ResultsStore::Mode::kCreate);
  ASSERT_FALSE(store);
  EXPECT_TRUE(store.error().text.contains("password file")) << store.error().text.toStdString();
}

}  // namespace
}  // namespace kovit::store
