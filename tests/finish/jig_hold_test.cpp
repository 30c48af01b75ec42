// A failing jig held as a run is finished, on SQLite and on a PostgreSQL database of the
// test's own: FAILs in a row that name one fault hold it, a warning in force holds it, the
// FAILs measured on it are suspect, and a mark, a release or a passing reference pair frees
// it as the rule says. Runs go in as every program finishes them (FinishRun), at the clock's
// time: the store orders a run's start against a hold's, mark's or release's time.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "finish/finish_run.h"
#include "finish/jig_hold.h"
#include "tests/store/checked.h"
#include "tests/store/own_database.h"
#include "tests/store/sample_runs.h"

namespace kovit::finish {
namespace {

using namespace std::chrono;
using record::Fault;
using record::FaultKind;
using record::KnownGood;
using record::Outcome;
using testing::Checked;

// Now, past whatever the test did last by at least the millisecond the store's times keep.
QDateTime Later() {
  const qint64 last = QDateTime::currentMSecsSinceEpoch();
  while (QDateTime::currentMSecsSinceEpoch() <= last) {
  }
  return QDateTime::currentDateTime();
}

Fault SlowOn(int input) {
  return {FaultKind::kSlow, input, 0, 3, "channel " + std::to_string(input) + " slow"};
}
Fault StuckOn(int input) {
  return {FaultKind::kStuckAt0, input, 0, 1, "channel " + std::to_string(input) + " stuck at 0"};
}
Fault Bridged(int a, int b) {
  return {FaultKind::kBridgedOr, a, b, 2, "channels bridged"};
}

class JigHolds : public ::testing::TestWithParam<bool> {
 protected:
  // A new store, SQLite's or a PostgreSQL database of its own: for the test, or for each
  // case of a table.
  void SetUp() override {
    store_.reset();
    database_.reset();
    if (GetParam()) {
      database_ = std::make_unique<testing::OwnDatabase>("kovit_holds");
      if (!database_->Ready()) GTEST_SKIP() << database_->WhyNot();
      where_ = database_->Address();
    } else {
      where_ = folder_.filePath(QString("results-%1.sqlite").arg(++stores_));
    }
    store_ = Checked(store::ResultsStore::Open(where_, store::OpenMode::kCreate));
    ASSERT_TRUE(store_);
  }

  // A run on jig J1 now: an alarm module's against the known-good relay module R-77, or a
  // pair's when `relay` names one.
  record::RunRecord Run(const std::string& alarm, Outcome outcome, std::vector<Fault> faults = {},
                        const std::string& relay = {}) {
    auto run =
        testing::SampleRun(QString("run-%1").arg(++runs_), alarm, relay.empty() ? "R-77" : relay,
                           outcome, Later(), std::move(faults));
    run.jig = "J1";
    run.station = "S1";
    if (relay.empty()) run.known_good = KnownGood::kRelay;
    if (outcome == Outcome::kError) run.result.error = record::RunError{"step 3", "no reply", 0};
    return run;
  }
  record::RunRecord Reference(Outcome outcome) {
    auto run =
        Run("A-REF", outcome,
            outcome == Outcome::kFail ? std::vector{SlowOn(5)} : std::vector<Fault>{}, "R-REF");
    run.reference = true;
    return run;
  }

  Finished Finish(const record::RunRecord& run, int alike_fails = kDefaultAlikeFails) {
    FinishPlan plan{folder_.filePath("records"), where_, false, {}};
    plan.alike_fails = alike_fails;
    Finished finished = FinishRun(run, plan);
    EXPECT_TRUE(finished.Kept()) << finished.failure->text.toStdString();
    EXPECT_FALSE(finished.jig_health) << finished.jig_health->text.toStdString();
    return finished;
  }

  JigStanding Standing() { return Checked(JigStandingIn(*store_, "J1")); }

  std::set<std::string> Suspects() {
    QSqlQuery query(store_->Database());
    EXPECT_TRUE(query.exec("SELECT serial FROM suspect_fails"));
    std::set<std::string> serials;
    while (query.next()) serials.insert(query.value(0).toString().toStdString());
    return serials;
  }

  void Mark(store::JigMarkKind kind, const QString& module = {}) {
    ASSERT_TRUE(store_->MarkJig(
        {"J1", kind, module, "S1", Later().toUTC().toString(Qt::ISODateWithMs), {}}));
  }

  QTemporaryDir folder_;
  std::unique_ptr<testing::OwnDatabase> database_;
  QString where_;
  std::unique_ptr<store::ResultsStore> store_;
  int runs_ = 0;
  int stores_ = 0;
};

// Attempts one after another on one jig, and the one (1-based) that holds it, if any.
struct Sequence {
  const char* name;
  struct Attempt {
    const char* alarm;
    Outcome outcome;
    std::vector<Fault> faults = {};
    const char* relay = "";  // a pair's relay module; none: the known-good R-77
    bool reference = false;
  };
  std::vector<Attempt> attempts;
  int held_at = 0;  // 0: never held
  std::set<std::string> suspects = {};
  int alike_fails = kDefaultAlikeFails;
};

TEST_P(JigHolds, FailsInARowThatNameOneFaultHoldTheJig) {
  const Fault slow5 = SlowOn(5);
  const std::vector<Sequence> sequences = {
      {"three FAILs slow on input 5",
       {{"A1", Outcome::kFail, {slow5}},
        {"A2", Outcome::kFail, {slow5}},
        {"A3", Outcome::kFail, {slow5}}},
       3,
       {"A1", "A2", "A3"}},
      {"a PASS breaks the row",
       {{"A1", Outcome::kFail, {slow5}},
        {"A2", Outcome::kPass},
        {"A3", Outcome::kFail, {slow5}},
        {"A4", Outcome::kFail, {slow5}}}},
      {"FAILs on different channels",
       {{"A1", Outcome::kFail, {slow5}},
        {"A2", Outcome::kFail, {SlowOn(4)}},
        {"A3", Outcome::kFail, {slow5}}}},
      {"different kinds on one channel",
       {{"A1", Outcome::kFail, {slow5}},
        {"A2", Outcome::kFail, {StuckOn(5)}},
        {"A3", Outcome::kFail, {slow5}}}},
      {"an ERROR neither breaks nor extends the row",
       {{"A1", Outcome::kFail, {slow5}},
        {"A2", Outcome::kError},
        {"A3", Outcome::kFail, {slow5}},
        {"A4", Outcome::kFail, {slow5}}},
       4,
       {"A1", "A3", "A4"}},
      {"an aborted run neither breaks nor extends it",
       {{"A1", Outcome::kFail, {slow5}},
        {"A2", Outcome::kAborted},
        {"A3", Outcome::kFail, {slow5}},
        {"A4", Outcome::kFail, {slow5}}},
       4,
       {"A1", "A3", "A4"}},
      {"a failing reference pair neither breaks nor extends it",
       {{"A1", Outcome::kFail, {slow5}},
        {"", Outcome::kFail, {slow5}, "", true},
        {"A3", Outcome::kFail, {slow5}},
        {"A4", Outcome::kFail, {slow5}}},
       4,
       {"A1", "A3", "A4"}},
      {"a unit failing again is its own fault, not the jig's",
       {{"A1", Outcome::kFail, {slow5}},
        {"A1", Outcome::kFail, {slow5}},
        {"A2", Outcome::kFail, {slow5}},
        {"A3", Outcome::kFail, {slow5}}},
       4,
       {"A1", "A2", "A3"}},
      {"a bridge in common, beside faults that differ",
       {{"A1", Outcome::kFail, {Bridged(4, 5), slow5}},
        {"A2", Outcome::kFail, {Bridged(4, 5)}},
        {"A3", Outcome::kFail, {StuckOn(2), Bridged(4, 5)}}},
       3,
       {"A1", "A2", "A3"}},
      {"pairs: both modules of each are suspect",
       {{"A1", Outcome::kFail, {slow5}, "R1"},
        {"A2", Outcome::kFail, {slow5}, "R2"},
        {"A3", Outcome::kFail, {slow5}, "R3"}},
       3,
       {"A1", "A2", "A3", "R1", "R2", "R3"}},
      {"pairs sharing a relay module are not different units",
       {{"A1", Outcome::kFail, {slow5}, "R1"},
        {"A2", Outcome::kFail, {slow5}, "R1"},
        {"A3", Outcome::kFail, {slow5}, "R3"}}},
      {"N of 2",
       {{"A1", Outcome::kFail, {slow5}}, {"A2", Outcome::kFail, {slow5}}},
       2,
       {"A1", "A2"},
       2},
      {"0 turns the rule off",
       {{"A1", Outcome::kFail, {slow5}},
        {"A2", Outcome::kFail, {slow5}},
        {"A3", Outcome::kFail, {slow5}},
        {"A4", Outcome::kFail, {slow5}}},
       0,
       {},
       0},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    SetUp();  // a store of the case's own
    if (IsSkipped()) return;
    int held_at = 0;
    for (std::size_t i = 0; i < sequence.attempts.size(); ++i) {
      const Sequence::Attempt& a = sequence.attempts[i];
      auto run = a.reference ? Reference(a.outcome) : Run(a.alarm, a.outcome, a.faults, a.relay);
      const Finished finished = Finish(run, sequence.alike_fails);
      if (finished.jig_hold.hold) {
        EXPECT_EQ(held_at, 0) << "held twice";
        held_at = static_cast<int>(i) + 1;
        EXPECT_EQ(finished.jig_hold.hold->kind, store::HoldKind::kAlikeFails);
        EXPECT_EQ(finished.jig_hold.hold->run_id, run.id);
        // The FAIL that completes the row is a retest, not a reject.
        EXPECT_TRUE(finished.jig_hold.suspect);
      }
    }
    EXPECT_EQ(held_at, sequence.held_at);
    EXPECT_EQ(Standing().hold.has_value(), sequence.held_at != 0);
    EXPECT_EQ(Suspects(), sequence.suspects);
  }
}

TEST_P(JigHolds, AHoldNamesItsFaultAndChannel) {
  for (const char* alarm : {"A1", "A2", "A3"}) Finish(Run(alarm, Outcome::kFail, {Bridged(4, 5)}));
  const auto hold = Standing().hold;
  ASSERT_TRUE(hold);
  EXPECT_EQ(hold->channel, 4);
  EXPECT_EQ(hold->fault_kind, "bridged_or");
  EXPECT_EQ(hold->fails, 3);
  EXPECT_EQ(hold->jig, "J1");
  EXPECT_EQ(hold->station, "S1");
  EXPECT_EQ(HoldInWords(*hold).toStdString(),
            "Jig J1 is stopped: 3 modules in a row: input 4 bridged (wired-OR).");
}

TEST_P(JigHolds, AReferencePairThatPassesFreesAJigHeldForAlikeFails) {
  for (const char* alarm : {"A1", "A2", "A3"}) Finish(Run(alarm, Outcome::kFail, {SlowOn(5)}));
  ASSERT_TRUE(Standing().hold);
  // A failing reference pair keeps it held; another FAIL would not hold it again.
  Finish(Reference(Outcome::kFail));
  EXPECT_TRUE(Standing().hold);
  Finish(Reference(Outcome::kPass));
  const JigStanding freed = Standing();
  EXPECT_FALSE(freed.hold);
  EXPECT_FALSE(freed.reference_due);
  // The row is counted again from the pass: two more FAILs alike do not hold it.
  Finish(Run("A4", Outcome::kFail, {SlowOn(5)}));
  Finish(Run("A5", Outcome::kFail, {SlowOn(5)}));
  EXPECT_FALSE(Standing().hold);
  EXPECT_TRUE(Finish(Run("A6", Outcome::kFail, {SlowOn(5)})).jig_hold.hold);
}

TEST_P(JigHolds, AMarkFreesTheJigAndMakesTheReferencePairDue) {
  for (const char* alarm : {"A1", "A2", "A3"}) Finish(Run(alarm, Outcome::kFail, {SlowOn(5)}));
  ASSERT_TRUE(Standing().hold);
  Mark(store::JigMarkKind::kJigServiced);
  const JigStanding marked = Standing();
  EXPECT_FALSE(marked.hold);
  EXPECT_TRUE(marked.reference_due);
  Finish(Reference(Outcome::kFail));
  EXPECT_TRUE(Standing().reference_due);
  Finish(Reference(Outcome::kPass));
  EXPECT_FALSE(Standing().reference_due);
}

TEST_P(JigHolds, AReleaseNeedsWhoAndWhyAndAHeldJig) {
  EXPECT_EQ(ReleaseJig(*store_, "J1", "Engineer", "checked", "S1").error().code, kNotHeld);
  for (const char* alarm : {"A1", "A2", "A3"}) Finish(Run(alarm, Outcome::kFail, {SlowOn(5)}));
  for (const auto& [who, why] : std::vector<std::pair<QString, QString>>{
           {"", "wire re-soldered"}, {"Engineer", ""}, {"  ", "x"}, {"Engineer", " \t"}}) {
    EXPECT_FALSE(ReleaseJig(*store_, "J1", who, why, "S1")) << who.toStdString();
  }
  EXPECT_TRUE(Standing().hold);
  const auto release = Checked(ReleaseJig(*store_, "J1", " Engineer ", "wire re-soldered", "S1"));
  EXPECT_EQ(release.operator_name, "Engineer");
  EXPECT_EQ(release.reason, "wire re-soldered");
  const JigStanding freed = Standing();
  EXPECT_FALSE(freed.hold);
  EXPECT_TRUE(freed.reference_due);
  // The release is kept with who gave it and when.
  QSqlQuery query(store_->Database());
  ASSERT_TRUE(query.exec("SELECT operator_name, reason, station, at_utc FROM jig_releases"));
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.value(0).toString(), "Engineer");
  EXPECT_EQ(query.value(2).toString(), "S1");
  EXPECT_FALSE(query.value(3).toString().isEmpty());
}

// A hold set by a station whose clock runs ahead of the releasing program's, or in the same
// millisecond as the release: the release still comes after it and frees the jig.
TEST_P(JigHolds, AReleaseFreesAHoldWhateverTheClocksSay) {
  for (const int ahead_ms : {0, 2000}) {
    SCOPED_TRACE(ahead_ms);
    SetUp();
    QSqlDatabase database = store_->Database();
    const QString held_at =
        QDateTime::currentDateTimeUtc().addMSecs(ahead_ms).toString(Qt::ISODateWithMs);
    ASSERT_TRUE(store::KeepHold(database,
                                {"hold-1",
                                 "J1",
                                 store::HoldKind::kAlikeFails,
                                 "run-0",
                                 5,
                                 {},
                                 {},
                                 "slow",
                                 3,
                                 "S1",
                                 held_at},
                                {}));
    ASSERT_TRUE(Standing().hold);
    const auto released = Checked(ReleaseJig(*store_, "J1", "Engineer", "checked", "S2"));
    EXPECT_GT(released.at_utc, held_at);
    EXPECT_FALSE(Standing().hold);
  }
  // The same for a mark.
  SetUp();
  QSqlDatabase database = store_->Database();
  const QString held_at =
      QDateTime::currentDateTimeUtc().addMSecs(2000).toString(Qt::ISODateWithMs);
  ASSERT_TRUE(store::KeepHold(database,
                              {"hold-2",
                               "J1",
                               store::HoldKind::kWarning,
                               "run-0",
                               5,
                               record::Measured::kKnownGoodRelay,
                               "R-77",
                               {},
                               0,
                               "S1",
                               held_at},
                              {}));
  const auto marked =
      Checked(MarkJig(*store_, {"J1",
                                store::JigMarkKind::kJigServiced,
                                {},
                                "S2",
                                QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                                {}}));
  EXPECT_GT(marked.at_utc, held_at);
  EXPECT_FALSE(Standing().hold);
}

TEST_P(JigHolds, TheRepairLimitLeavesSuspectFailsOut) {
  // A1 fails alike twice with others between, on a jig that is failing: its FAILs are
  // suspect, and only the FAIL before the row counts toward repair.
  Finish(Run("A1", Outcome::kFail, {StuckOn(2)}));
  Finish(Run("A1", Outcome::kFail, {SlowOn(5)}));
  Finish(Run("A2", Outcome::kFail, {SlowOn(5)}));
  Finish(Run("A3", Outcome::kFail, {SlowOn(5)}));
  ASSERT_TRUE(Standing().hold);
  const auto unit = Checked(store_->Unit("A1", record::Side::kAlarm));
  ASSERT_TRUE(unit);
  EXPECT_EQ(unit->fail_attempts, 2);
  QSqlDatabase database = store_->Database();
  EXPECT_EQ(Checked(store::SuspectFailsOf(database, "A1", record::Side::kAlarm)), 1);
  EXPECT_EQ(Checked(store::SuspectFailsOf(database, "A2", record::Side::kAlarm)), 1);
}

// Worked by hand: A1 passes; A2 and A3 FAIL alike (a row of two holds the jig: both
// suspect); the jig marked serviced, A2 passes its retest and A4 FAILs on its own. Units
// A1..A4 (the known-good relay module is none): first pass A1 alone, 1 of 4 = 25 %; without
// the suspect A2 and A3, 1 of 2 = 50 %. To retest: A3 (A2 was tested again).
TEST_P(JigHolds, TheYieldWithoutSuspectsAndTheUnitsToRetest) {
  Finish(Run("A1", Outcome::kPass), 2);
  Finish(Run("A2", Outcome::kFail, {SlowOn(5)}), 2);
  Finish(Run("A3", Outcome::kFail, {SlowOn(5)}), 2);
  ASSERT_TRUE(Standing().hold);
  Mark(store::JigMarkKind::kJigServiced);
  Finish(Run("A2", Outcome::kPass), 2);
  Finish(Run("A4", Outcome::kFail, {StuckOn(2)}), 2);
  const QDate today = QDate::currentDate();
  const auto days = Checked(store_->Yield(today.addDays(-1), today.addDays(1)));
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0].units, 4);
  EXPECT_EQ(days[0].first_pass, 1);
  EXPECT_EQ(days[0].suspect_units, 2);
  EXPECT_DOUBLE_EQ(days[0].FirstPassYield().value_or(-1), 0.25);
  EXPECT_DOUBLE_EQ(days[0].FirstPassYieldWithoutSuspects().value_or(-1), 0.5);
  const auto to_retest = Checked(store_->SuspectsToRetest());
  ASSERT_EQ(to_retest.size(), 1u);
  EXPECT_EQ(to_retest[0].serial, "A3");
  EXPECT_EQ(to_retest[0].side, record::Side::kAlarm);
  EXPECT_EQ(to_retest[0].jig, "J1");
  EXPECT_EQ(to_retest[0].hold.kind, store::HoldKind::kAlikeFails);
  EXPECT_EQ(to_retest[0].hold.fails, 2);
}

// Channel 5's settle time in every step, as the known-good module's relay 5 reads.
void SetChannel5(record::RunRecord& run, double earliest_ms) {
  for (auto& step : run.result.steps) {
    step.channels[4].settled_after = microseconds(qRound64(earliest_ms * 1000));
    step.channels[4].settle = microseconds(qRound64((earliest_ms + 1.1) * 1000));
  }
}

// The known-good relay module's relay 5 wears after 25 runs (10 and 10.5 ms, then 13): the
// warning that stands holds the jig; the FAIL on input 5 since the excursion began is suspect,
// one on another input or before it is not; a release stands until the next mark.
TEST_P(JigHolds, AWarningInForceHoldsTheJigUntilAMarkOrARelease) {
  int held_at = 0;
  for (int n = 1; n <= 40 && held_at == 0; ++n) {
    const std::string unit = "A" + std::to_string(n);
    const bool worn = n > 25;
    record::RunRecord run = Run(unit, Outcome::kPass);
    if (n == 10 || n == 27) run = Run(unit, Outcome::kFail, {SlowOn(5)});
    if (n == 28) run = Run(unit, Outcome::kFail, {StuckOn(3)});
    SetChannel5(run, worn ? 13.0 : (n % 2 == 1 ? 10.0 : 10.5));
    const Finished finished = Finish(run, 0);
    ASSERT_TRUE(finished.jig_judged);
    if (!finished.jig_warnings.empty()) {
      ASSERT_TRUE(finished.jig_hold.hold) << "a warning at run " << n << " did not hold the jig";
      held_at = n;
    } else {
      ASSERT_FALSE(finished.jig_hold.hold) << n;
    }
  }
  ASSERT_GT(held_at, 28) << "no warning before the FAILs of the wear";
  const auto hold = Standing().hold;
  ASSERT_TRUE(hold);
  EXPECT_EQ(hold->kind, store::HoldKind::kWarning);
  EXPECT_EQ(hold->channel, 5);
  EXPECT_EQ(hold->module, "R-77");
  EXPECT_EQ(hold->measured, record::Measured::kKnownGoodRelay);
  EXPECT_EQ(HoldInWords(*hold).toStdString(),
            "Jig J1 is stopped: known-good relay module R-77, relay 5 slower than usual.");
  EXPECT_EQ(Suspects(), std::set<std::string>{"A27"});

  ASSERT_TRUE(ReleaseJig(*store_, "J1", "Engineer", "the module is watched", "S1"));
  // The same excursion does not hold the jig again at the known-good module's next run...
  auto next = Run("A41", Outcome::kPass);
  SetChannel5(next, 13.0);
  const Finished after_release = Finish(next, 0);
  EXPECT_FALSE(after_release.jig_warnings.empty());
  EXPECT_FALSE(after_release.jig_hold.hold);
  EXPECT_FALSE(Standing().hold);
  // ...but after the next mark a warning that stands holds it again.
  Mark(store::JigMarkKind::kJigServiced);
  for (int n = 42; n <= 80 && !Standing().hold; ++n) {
    auto run = Run("A" + std::to_string(n), Outcome::kPass);
    SetChannel5(run, n <= 66 ? (n % 2 == 1 ? 10.0 : 10.5) : 13.0);
    Finish(run, 0);
  }
  EXPECT_TRUE(Standing().hold);
}

INSTANTIATE_TEST_SUITE_P(Backends, JigHolds, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
}  // namespace kovit::finish
