// The store, on a real SQLite file and on a real PostgreSQL server (KOVIT_TEST_POSTGRES,
// which tools/test-postgres.sh starts): the same table of runs in, the same answers out.
#include "store/results_store.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <set>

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

  // An empty store for each case of a table.
  std::unique_ptr<ResultsStore> OpenEmpty() {
    if (GetParam() == Backend::kPostgres) testing::EmptyTheStore(where_);
    if (GetParam() == Backend::kSqlite) QFile::remove(where_);
    return Open();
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

  const auto faults = Checked(store->FaultPareto(QDate(2026, 12, 1), QDate(2026, 12, 3)));
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_EQ(faults[0].channel, 3);
  EXPECT_EQ(faults[0].kind, "stuck_at_0");
  EXPECT_EQ(faults[0].count, 2);
  EXPECT_EQ(faults[1].channel, 4);  // a bridge counts on both of its channels
  EXPECT_EQ(faults[1].kind, "bridged_or");
  EXPECT_EQ(faults[2].channel, 5);
  EXPECT_EQ(faults[2].kind, "bridged_or");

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
    auto store = OpenEmpty();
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
  EXPECT_EQ(days[0].group, "line-1");
  EXPECT_EQ(days[0].units, 2);
  EXPECT_EQ(days[0].first_pass, 0);
  EXPECT_EQ(days[0].final_pass, 2);
  EXPECT_EQ(days[1].group, "line-2");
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

// One definition of an attempt, whoever asks: each case is the runs of a day, what the
// station's repair limit sees in a unit's history, and the yield of that day, which must be
// what the histories of its units add up to.
TEST_P(StoreTest, HistoryAndYieldAgreeOnWhatAnAttemptIs) {
  struct Run {
    const char* alarm;
    const char* relay;
    Outcome outcome;
    record::KnownGood known_good = record::KnownGood::kNone;
    bool reference = false;
    bool wrote_to_ports = true;
    const char* error_where = nullptr;
  };
  constexpr auto kGoldRelay = record::KnownGood::kRelay;
  const struct {
    const char* name;
    std::vector<Run> runs;
    const char* asked;  // the unit whose history the station reads
    int attempts;       // of its runs, attempts at it
    int failed;         // of them, failed ones: what the repair limit counts
    int runs_of_the_day;
    int errors;
    int aborted;
    int units;
    int first_pass;
    int final_pass;
  } cases[] = {
      {"a known-good relay module on the jig for three faulty alarm modules",
       {{"A1", "GOLD-R", Outcome::kFail, kGoldRelay},
        {"A2", "GOLD-R", Outcome::kFail, kGoldRelay},
        {"A3", "GOLD-R", Outcome::kFail, kGoldRelay}},
       "GOLD-R",
       0,
       0,
       3,
       0,
       0,
       3,
       0,
       0},
      {"the reference alarm module, failing its reference runs",
       {{"REF-A", "REF-R", Outcome::kFail, record::KnownGood::kNone, true},
        {"REF-A", "REF-R", Outcome::kFail, record::KnownGood::kNone, true},
        {"A1", "R1", Outcome::kPass}},
       "REF-A",
       0,
       0,
       1,
       0,
       0,
       2,
       2,
       2},
      {"an ERROR before any byte (a busy port) is no attempt",
       {{"A1", "R1", Outcome::kError, record::KnownGood::kNone, false, false, "open"},
        {"A1", "R1", Outcome::kPass}},
       "A1",
       1,
       0,
       1,
       0,
       0,
       2,
       2,
       2},
      {"an ERROR mid-run is an attempt that did not pass",
       {{"A1", "R1", Outcome::kError, record::KnownGood::kNone, false, true, "step 4"},
        {"A1", "R1", Outcome::kPass}},
       "A1",
       2,
       0,
       2,
       1,
       0,
       2,
       0,
       2},
      {"an aborted run is none",
       {{"A1", "R1", Outcome::kAborted}, {"A1", "R1", Outcome::kFail}},
       "A1",
       1,
       1,
       1,
       0,
       1,
       2,
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = OpenEmpty();
    ASSERT_TRUE(store);
    std::set<QString> serials;
    int minute = 0;
    for (const Run& r : c.runs) {
      ++minute;
      auto run = SampleRun(QString("run-%1").arg(minute), r.alarm, r.relay, r.outcome,
                           At("2026-12-01T08:00:00").addSecs(60 * minute));
      run.known_good = r.known_good;
      run.reference = r.reference;
      run.result.wrote_to_ports = r.wrote_to_ports;
      if (!r.wrote_to_ports) run.result.steps.clear();
      if (r.error_where) run.result.error = record::RunError{r.error_where, "no way", 16};
      ASSERT_TRUE(store->Add(run, ""));
      serials.insert(r.alarm);
      serials.insert(r.relay);
    }

    const auto asked = Checked(store->History(c.asked));
    EXPECT_EQ(asked.size(), c.runs.size() - std::count_if(c.runs.begin(), c.runs.end(),
                                                          [&](const Run& r) {
                                                            return r.alarm != QString(c.asked) &&
                                                                   r.relay != QString(c.asked);
                                                          }))
        << "the history lists every run of the unit, attempts or not";
    int attempts = 0;
    int failed = 0;
    for (const RunSummary& run : asked) {
      const auto side = SideOf(run, c.asked);
      ASSERT_TRUE(side);
      attempts += record::IsAttempt(run.facts, *side);
      failed += record::IsFailedAttempt(run.facts, *side);
    }
    EXPECT_EQ(attempts, c.attempts);
    EXPECT_EQ(failed, c.failed);
    // The repair limit reads the unit's row, which must count the same.
    int kept_failed = 0;
    for (const auto side : {record::Side::kAlarm, record::Side::kRelay}) {
      const auto row = Checked(store->Unit(c.asked, side));
      if (row) kept_failed += row->fail_attempts;
    }
    EXPECT_EQ(kept_failed, c.failed) << "the units table and the history disagree";

    // The yield as the histories of the day's units tell it.
    int units = 0;
    int first_pass = 0;
    int final_pass = 0;
    for (const QString& serial : serials) {
      std::vector<record::Outcome> tried;  // newest first
      for (const RunSummary& run : Checked(store->History(serial))) {
        if (record::IsAttempt(run.facts, *SideOf(run, serial))) tried.push_back(run.facts.outcome);
      }
      if (tried.empty()) continue;
      ++units;
      first_pass += tried.back() == Outcome::kPass;
      final_pass += tried.front() == Outcome::kPass;
    }
    const auto days = Checked(store->Yield(QDate(2026, 12, 1), QDate(2026, 12, 1)));
    ASSERT_EQ(days.size(), 1u);
    const DayYield& day = days[0];
    EXPECT_EQ(day.units, units) << "the yield and the units' histories disagree";
    EXPECT_EQ(day.first_pass, first_pass) << "the yield and the units' histories disagree";
    EXPECT_EQ(day.final_pass, final_pass) << "the yield and the units' histories disagree";
    EXPECT_EQ(day.units, c.units);
    EXPECT_EQ(day.first_pass, c.first_pass);
    EXPECT_EQ(day.final_pass, c.final_pass);
    EXPECT_EQ(day.Runs(), c.runs_of_the_day);
    EXPECT_EQ(day.errors, c.errors);
    EXPECT_EQ(day.aborted, c.aborted);
  }
}

// A store a version-1 program made and filled is brought up to date: every run, step,
// measurement and fault kept, the measurements packed into their steps, and each run's
// attempts worked out as a run added today would have them.
TEST_P(StoreTest, VersionOneStoreIsUpgradedLosingNothing) {
  struct OldRun {
    const char* id;
    const char* alarm;
    const char* relay;
    const char* known_good;
    const char* outcome;
    const char* error_where;  // none when null
    int steps;
    // Afterwards:
    bool wrote_to_ports;
    bool alarm_attempt;
    bool relay_attempt;
  };
  const OldRun old_runs[] = {
      {"v1-fail", "A9", "R9", "", "FAIL", nullptr, 2, true, true, true},
      {"v1-gold", "A8", "GOLD-R", "relay", "FAIL", nullptr, 2, true, true, false},
      {"v1-busy", "A7", "R7", "", "ERROR", "open", 0, false, false, false},
      {"v1-midway", "A6", "R6", "", "ERROR", "step 2", 1, true, true, true},
      {"v1-aborted", "A5", "R5", "", "ABORTED", nullptr, 1, true, false, false},
  };
  {
    auto old = Open(1);
    ASSERT_TRUE(old);
    ASSERT_EQ(Checked(old->SchemaVersion()), 1);
    QSqlDatabase database = old->Database();
    const auto exec = [](QSqlQuery& query) {
      ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    };
    QSqlQuery run(database);
    ASSERT_TRUE(run.prepare(
        "INSERT INTO runs (id, alarm_serial, relay_serial, known_good, station, operator_name, "
        "program_version, patterns, started_utc, started_local, ended_utc, outcome, "
        "first_failing_step, error_where, error_text, error_code, settle_limit_ms, "
        "confirm_reads, step_limit_ms, reply_timeout_ms, resolution_ms) "
        "VALUES (?, ?, ?, ?, 'line-1', 'o', '0.9', 'full', ?, ?, ?, ?, ?, ?, ?, ?, 30, 3, 300, "
        "50, 1.1)"));
    QSqlQuery step(database);
    ASSERT_TRUE(step.prepare(
        "INSERT INTO steps (run_id, step_index, relays, expected, read_inputs, polls, replies, "
        "confirmed, settle_ms, duration_ms) VALUES (?, ?, 255, 255, 251, 9, 9, 1, 8.5, 12.0)"));
    QSqlQuery measurement(database);
    ASSERT_TRUE(measurement.prepare(
        "INSERT INTO measurements (run_id, step_index, input, expected, read_level, settle_ms, "
        "chatter, result) VALUES (?, ?, ?, 1, ?, ?, ?, ?)"));
    QSqlQuery fault(database);
    ASSERT_TRUE(
        fault.prepare("INSERT INTO faults (run_id, ordinal, kind, channel, other, first_step, "
                      "text) VALUES (?, 1, 'stuck_at_0', 3, 0, 1, 'channel 3 stuck at 0')"));
    int minute = 0;
    for (const OldRun& r : old_runs) {
      const QString at = QString("2026-11-01T08:%1:00").arg(++minute, 2, 10, QChar('0'));
      for (const QVariant& value :
           {QVariant(r.id), QVariant(r.alarm), QVariant(r.relay), QVariant(r.known_good),
            QVariant(at + "Z"), QVariant(at), QVariant(at + "Z"), QVariant(r.outcome),
            r.steps > 0 && QString(r.outcome) == "FAIL" ? QVariant(1) : QVariant(),
            r.error_where ? QVariant(r.error_where) : QVariant(),
            r.error_where ? QVariant("it went wrong") : QVariant(),
            r.error_where ? QVariant(16) : QVariant()}) {
        run.addBindValue(value);
      }
      exec(run);
      for (int s = 1; s <= r.steps; ++s) {
        step.addBindValue(r.id);
        step.addBindValue(s);
        exec(step);
        // Channel 3 stuck at 0, never settling; channel 5 chattered twice.
        for (int input = 1; input <= 8; ++input) {
          measurement.addBindValue(r.id);
          measurement.addBindValue(s);
          measurement.addBindValue(input);
          measurement.addBindValue(input == 3 ? 0 : 1);
          measurement.addBindValue(input == 3 ? QVariant() : QVariant(8.5 + input / 10.0));
          measurement.addBindValue(input == 5 ? 2 : 0);
          measurement.addBindValue(input == 3 ? "fail" : input == 5 ? "chatter" : "pass");
          exec(measurement);
        }
      }
      if (QString(r.outcome) == "FAIL") {
        fault.addBindValue(r.id);
        exec(fault);
      }
    }
  }

  auto store = Open();
  ASSERT_TRUE(store);
  EXPECT_EQ(Checked(store->SchemaVersion()), ResultsStore::kSchemaVersion);
  QSqlDatabase database = store->Database();
  EXPECT_FALSE(database.tables().contains("measurements"));
  const auto count = [&](const char* sql) {
    QSqlQuery query(database);
    if (!query.exec(sql) || !query.next()) {
      ADD_FAILURE() << sql << ": " << query.lastError().text().toStdString();
      return -1;
    }
    return query.value(0).toInt();
  };
  EXPECT_EQ(count("SELECT COUNT(*) FROM runs"), 5);
  EXPECT_EQ(count("SELECT COUNT(*) FROM steps"), 6);
  EXPECT_EQ(count("SELECT COUNT(*) FROM faults WHERE kind = 'stuck_at_0' AND channel = 3"), 2);
  // Every step's eight measurements, in its own row, input 1 first.
  QSqlQuery packed(database);
  ASSERT_TRUE(packed.exec(
      "SELECT run_id, step_index, channel_settle_us, channel_chatter, channel_results FROM steps"));
  int steps = 0;
  while (packed.next()) {
    ++steps;
    SCOPED_TRACE(packed.value(0).toString().toStdString());
    EXPECT_EQ(packed.value(2).toString(), "8600,8700,,8900,9000,9100,9200,9300");
    EXPECT_EQ(packed.value(3).toString(), "0,0,0,0,2,0,0,0");
    EXPECT_EQ(packed.value(4).toString(), "pass,pass,fail,pass,chatter,pass,pass,pass");
  }
  EXPECT_EQ(steps, 6);

  for (const OldRun& r : old_runs) {
    SCOPED_TRACE(r.id);
    QSqlQuery flags(database);
    ASSERT_TRUE(flags.prepare(
        "SELECT wrote_to_ports, alarm_attempt, relay_attempt, record_path FROM runs WHERE id = ?"));
    flags.addBindValue(r.id);
    ASSERT_TRUE(flags.exec() && flags.next()) << flags.lastError().text().toStdString();
    EXPECT_EQ(flags.value(0).toInt(), int{r.wrote_to_ports});
    EXPECT_EQ(flags.value(1).toInt(), int{r.alarm_attempt});
    EXPECT_EQ(flags.value(2).toInt(), int{r.relay_attempt});
    EXPECT_TRUE(flags.value(3).isNull());
    // The history says the same.
    const auto history = Checked(store->History(r.alarm));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].id, r.id);
    EXPECT_EQ(record::IsAttempt(history[0].facts, record::Side::kAlarm), r.alarm_attempt);
    EXPECT_EQ(record::IsAttempt(history[0].facts, record::Side::kRelay), r.relay_attempt);
  }
  // The old runs count in the yield as attempts, as new runs would.
  const auto days = Checked(store->Yield(QDate(2026, 11, 1), QDate(2026, 11, 1)));
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0].Runs(), 3);
  EXPECT_EQ(days[0].aborted, 1);
  EXPECT_EQ(days[0].units, 5);  // A9 R9 A8 A6 R6
  // And a run added now goes in beside them.
  EXPECT_EQ(
      Checked(store->Add(SampleRun("new", "A9", "R9", Outcome::kPass, At("2026-11-02T08:00:00")),
                         "/records/new.json")),
      ResultsStore::Added::kAdded);
  EXPECT_EQ(Checked(store->History("A9")).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest,
                         ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const auto& info) {
                           return info.param == Backend::kSqlite ? "Sqlite" : "Postgres";
                         });

// A store named in a folder that is not there is most likely a typing mistake: refused, and
// the folder not made, whatever the store is opened for.
TEST(StoreAddress, AStoreInAFolderThatIsNotThereIsRefused) {
  QTemporaryDir folder;
  for (const auto mode : {ResultsStore::Mode::kCreate, ResultsStore::Mode::kExisting}) {
    const auto store = ResultsStore::Open(folder.filePath("typo/results.sqlite"), mode);
    ASSERT_FALSE(store);
    EXPECT_TRUE(store.error().text.contains(
        mode == ResultsStore::Mode::kCreate ? "there is no folder" : "there is no store"))
        << store.error().text.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(folder.filePath("typo")));
}

TEST(StoreAddress, APasswordInTheAddressIsRefused) {
  const auto store = ResultsStore::Open("postgresql://line:secret@db.example/results",
                                        ResultsStore::Mode::kCreate);
  ASSERT_FALSE(store);
  EXPECT_TRUE(store.error().text.contains("password file")) << store.error().text.toStdString();
}

}  // namespace
}  // namespace kovit::store
