// The store, on a real SQLite file and on a real PostgreSQL server (KOVIT_TEST_POSTGRES,
// which tools/test-postgres.sh starts): the same table of runs in, the same answers out.
#include "store/results_store.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "tests/store/checked.h"
#include "tests/store/empty_store.h"
#include "tests/store/sample_runs.h"

namespace kovit::store {
namespace {

using record::Fault;
using record::FaultKind;
using record::Outcome;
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
  const record::RunRecord runs[] = {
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
  // Units first tested that day: A1 R1 A2 R2 R3 A4 R4; A1 R1 R3 passed at once, A2 at last.
  EXPECT_EQ(yield[0].units, 7);
  EXPECT_EQ(yield[0].first_pass, 3);
  EXPECT_EQ(yield[0].final_pass, 4);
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

// A line engineer's yield: units, not runs. Each case is the attempts of a day at one or two
// stations, and the first-pass and final yield it must come to.
TEST_P(StoreTest, FirstPassAndFinalYieldCountUnitsNotRuns) {
  struct Attempt {
    const char* alarm;
    const char* relay;
    Outcome outcome;
    const char* station = "line-1";
    record::KnownGood known_good = record::KnownGood::kNone;
    bool reference = false;
  };
  const struct {
    const char* name;
    std::vector<Attempt> attempts;
    int units;
    int first_pass;
    int final_pass;
  } cases[] = {
      {"one pass", {{"A1", "R1", Outcome::kPass}}, 2, 2, 2},
      {"fail, then pass", {{"A1", "R1", Outcome::kFail}, {"A1", "R1", Outcome::kPass}}, 2, 0, 2},
      {"pass, then fail on a retest",
       {{"A1", "R1", Outcome::kPass}, {"A1", "R1", Outcome::kFail}},
       2,
       2,
       0},
      {"an error is an attempt that did not pass",
       {{"A1", "R1", Outcome::kError}, {"A1", "R1", Outcome::kPass}},
       2,
       0,
       2},
      {"an aborted run is no attempt",
       {{"A1", "R1", Outcome::kAborted}, {"A1", "R1", Outcome::kPass}},
       2,
       2,
       2},
      // A1 is the faulty one: R1 passes at last with A3; R2 met only A1.
      {"the faulty module found by a new partner",
       {{"A1", "R1", Outcome::kFail}, {"A1", "R2", Outcome::kFail}, {"A3", "R1", Outcome::kPass}},
       4,
       1,
       2},
      {"a known-good module on the jig is no unit",
       {{"GOLD", "R1", Outcome::kPass, "line-1", record::KnownGood::kAlarm},
        {"GOLD", "R2", Outcome::kFail, "line-1", record::KnownGood::kAlarm}},
       2,
       1,
       1},
      {"reference runs are left out",
       {{"GOLD-A", "GOLD-R", Outcome::kPass, "line-1", record::KnownGood::kNone, true},
        {"A1", "R1", Outcome::kPass}},
       2,
       2,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (GetParam() == Backend::kPostgres) testing::EmptyTheStore(where_);
    if (GetParam() == Backend::kSqlite) QFile::remove(where_);
    auto store = Open();
    ASSERT_TRUE(store);
    int minute = 0;
    for (const Attempt& a : c.attempts) {
      ++minute;
      auto run = SampleRun(QString("%1-%2").arg(c.name).arg(minute), a.alarm, a.relay, a.outcome,
                           At("2026-12-01T08:00:00").addSecs(60 * minute));
      run.station = a.station;
      run.known_good = a.known_good;
      run.reference = a.reference;
      ASSERT_TRUE(store->Add(run, ""));
    }
    const auto days = Checked(store->Yield(QDate(2026, 12, 1), QDate(2026, 12, 1)));
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].units, c.units);
    EXPECT_EQ(days[0].first_pass, c.first_pass);
    EXPECT_EQ(days[0].final_pass, c.final_pass);
  }
}

// A unit counts on the day and at the station of its first attempt.
TEST_P(StoreTest, YieldIsByDayAndStationOfTheFirstAttempt) {
  auto store = Open();
  ASSERT_TRUE(store);
  auto first = SampleRun("s1", "A1", "R1", Outcome::kFail, At("2026-12-01T23:50:00"));
  first.station = "line-1";
  auto retest = SampleRun("s2", "A1", "R1", Outcome::kPass, At("2026-12-02T00:10:00"));
  retest.station = "line-2";
  auto other = SampleRun("s3", "A2", "R2", Outcome::kPass, At("2026-12-02T08:00:00"));
  other.station = "line-2";
  for (const auto& run : {first, retest, other}) ASSERT_TRUE(store->Add(run, ""));
  const auto days = Checked(store->Yield(QDate(2026, 12, 1), QDate(2026, 12, 2)));
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].day, "2026-12-01");
  EXPECT_EQ(days[0].station, "line-1");
  EXPECT_EQ(days[0].units, 2);
  EXPECT_EQ(days[0].first_pass, 0);
  EXPECT_EQ(days[0].final_pass, 2);
  EXPECT_EQ(days[1].station, "line-2");
  EXPECT_EQ(days[1].Runs(), 2);
  EXPECT_EQ(days[1].units, 2);
  EXPECT_EQ(days[1].first_pass, 2);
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
