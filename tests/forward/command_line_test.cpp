// kovit-production-test with the line's store: a run's exit status is the run's whatever the
// server does, and --forward drains what the runs left queued.
#include <gtest/gtest.h>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <iostream>
#include <string>

#include "store/results_store.h"
#include "testkit/run_program.h"
#include "tests/forward/line_store_rig.h"
#include "tests/store/checked.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::forward {
namespace {

using testing::RunProgram;

class LineStoreCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty string means the rig is ready. Otherwise the skip returns from SetUp at once, so
    // the rig is not opened and the test body does not run.
    const std::string why_not = line_.Start();
    if (!why_not.empty()) GTEST_SKIP() << why_not;
    line_.Open();
    local_ = folder_.filePath("station.sqlite").toStdString();
  }

  // `address_tail` follows the line's address (?sslmode=disable, for a proxy that reads what
  // is asked).
  testing::ProgramOutcome RunPair(const std::string& alarm, const std::string& relay,
                                  const QString& address_tail = {}) {
    return RunProgram(KOVIT_PRODUCTION_TEST,
                      {"--alarm-port",   simulator_.AlarmPath(),
                       "--relay-port",   simulator_.RelayPath(),
                       "--out",          folder_.path().toStdString(),
                       "--station",      "line-1",
                       "--settle-limit", "200",
                       "--step-limit",   "600",
                       "--alarm-serial", alarm,
                       "--relay-serial", relay,
                       "--store",        local_,
                       "--line-store",   (line_.Address() + address_tail).toStdString()});
  }
  testing::ProgramOutcome Forward() {
    return RunProgram(KOVIT_PRODUCTION_TEST, {"--forward", "--store", local_, "--line-store",
                                              line_.Address().toStdString()});
  }

  testing::LineStoreRig line_;
  QTemporaryDir folder_;
  std::string local_;
  simulator::ModuleSimulator simulator_;
};

TEST_F(LineStoreCommandLine, ServerAwayNeverChangesARunsStatusAndForwardDrainsLater) {
  line_.Proxy().Cut();
  simulator::JigSettings bridged;
  bridged.bridged = {{4, 5}};
  const struct {
    simulator::JigSettings jig;
    std::string alarm;
    int status;
  } runs[] = {{{}, "A1", 0}, {bridged, "A2", 1}};
  for (const auto& run : runs) {
    simulator_.PlaceOnJig(run.jig);
    const auto outcome = RunPair(run.alarm, "R1");
    EXPECT_EQ(outcome.exit_status, run.status) << outcome.err;
    EXPECT_NE(
        outcome.err.find("still queued for the line's store: the line's store is out of reach"),
        std::string::npos)
        << outcome.err;
  }
  const auto still_away = Forward();
  EXPECT_EQ(still_away.exit_status, 2);
  EXPECT_EQ(still_away.out, "0 forwarded, 0 set aside, 2 left queued\n") << still_away.err;

  line_.Proxy().Pass();
  const auto back = Forward();
  EXPECT_EQ(back.exit_status, 0) << back.err;
  EXPECT_EQ(back.out, "2 forwarded, 0 set aside, 0 left queued\n") << back.err;
  EXPECT_EQ(line_.Count("SELECT COUNT(*) FROM runs"), 2);
  EXPECT_EQ(Forward().out, "0 forwarded, 0 set aside, 0 left queued\n");
}

// What waits is seen without opening the station's file: --forward --dry-run lists it, and
// sends nothing. A mark made at the command line waits and goes with the runs.
TEST_F(LineStoreCommandLine, DryRunListsWhatWaitsAndWhyAndSendsNothing) {
  line_.Proxy().Cut();
  simulator_.PlaceOnJig({});
  ASSERT_EQ(RunPair("A1", "R1").exit_status, 0);
  const auto marked = RunProgram(
      KOVIT_PRODUCTION_TEST, {"--mark-jig", "serviced", "--jig", "J1", "--station", "line-1",
                              "--store", local_, "--line-store", line_.Address().toStdString()});
  EXPECT_EQ(marked.exit_status, 0) << marked.err;
  EXPECT_NE(marked.err.find("2 still queued for the line's store: the line's store is out of "
                            "reach"),
            std::string::npos)
      << marked.err;
  line_.Proxy().Pass();
  const auto listed =
      RunProgram(KOVIT_PRODUCTION_TEST, {"--forward", "--dry-run", "--store", local_});
  EXPECT_EQ(listed.exit_status, 2) << listed.err;
  const QStringList lines = QString::fromStdString(listed.out).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << listed.out;
  EXPECT_TRUE(lines[0].startsWith("queued run ")) << listed.out;
  // Tried after the run and after the mark, each time first in the queue: twice, the latest
  // reason with it. The mark behind it was never tried.
  EXPECT_TRUE(lines[0].contains(", 2 failed tries, the latest: the line's store is out of reach"))
      << listed.out;
  EXPECT_TRUE(lines[1].startsWith("queued jig mark ")) << listed.out;
  EXPECT_FALSE(lines[1].contains("failed tries")) << listed.out;
  EXPECT_EQ(lines[2], "2 queued (1 runs), 0 set aside");
  EXPECT_EQ(line_.Count("SELECT COUNT(*) FROM runs"), 0);

  const auto forwarded = Forward();
  EXPECT_EQ(forwarded.out, "2 forwarded, 0 set aside, 0 left queued\n") << forwarded.err;
  EXPECT_EQ(line_.Count("SELECT COUNT(*) FROM jig_marks WHERE jig = 'J1'"), 1);
  const auto empty =
      RunProgram(KOVIT_PRODUCTION_TEST, {"--forward", "--dry-run", "--store", local_});
  EXPECT_EQ(empty.exit_status, 0) << empty.err;
  EXPECT_EQ(empty.out, "0 queued (0 runs), 0 set aside\n");

  // One the server refused is listed with its reason, and the status says so.
  line_.Exec("ALTER TABLE runs ADD CONSTRAINT no_a9 CHECK (alarm_serial <> 'A9')");
  ASSERT_EQ(RunPair("A9", "R9").exit_status, 0);
  const auto aside =
      RunProgram(KOVIT_PRODUCTION_TEST, {"--forward", "--dry-run", "--store", local_});
  EXPECT_EQ(aside.exit_status, 1) << aside.err;
  EXPECT_NE(aside.out.find("set aside run "), std::string::npos) << aside.out;
  EXPECT_NE(aside.out.find("no_a9"), std::string::npos) << aside.out;
  EXPECT_NE(aside.out.find("0 queued (0 runs), 1 set aside"), std::string::npos) << aside.out;
}

TEST_F(LineStoreCommandLine, ServerThereTakesTheRunRightAfterIt) {
  simulator_.PlaceOnJig({});
  const auto outcome = RunPair("A3", "R3");
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_EQ(outcome.err.find("queued"), std::string::npos) << outcome.err;
  // Forward() is not called here, so the row can only come from the run itself.
  EXPECT_EQ(line_.Count("SELECT COUNT(*) FROM runs WHERE alarm_serial = 'A3'"), 1);
}

TEST_F(LineStoreCommandLine, RefusedRunsAreNamedWithTheirReason) {
  // The server stays within reach but rejects this one serial, which separates a refusal (status
  // 1, set aside) from an absence (status 2, left queued).
  line_.Exec("ALTER TABLE runs ADD CONSTRAINT no_a9 CHECK (alarm_serial <> 'A9')");
  simulator_.PlaceOnJig({});
  ASSERT_EQ(RunPair("A9", "R9").exit_status, 0);
  const auto forwarded = Forward();
  EXPECT_EQ(forwarded.exit_status, 1);
  EXPECT_EQ(forwarded.out, "0 forwarded, 1 set aside, 0 left queued\n") << forwarded.err;
  EXPECT_NE(forwarded.err.find("set aside, refused by the line's store: "), std::string::npos);
  // The constraint's name is known only to the database, so finding it shows that the server's own
  // reason is passed on.
  EXPECT_NE(forwarded.err.find("no_a9"), std::string::npos) << forwarded.err;
}

// Whatever the line's server or the network to it does after the verdict, the run's try to
// forward holds the operator no longer than its one bound, 6 s: connecting, the session's set-up,
// the schema's check and the insert together. A server slow to answer (a table it needs locked
// by an owner's long transaction) says it is slow; a network gone silent, that nothing came
// back. The run stays queued, and its status is the run's.
struct AfterTheVerdict {
  const char* name;
  // Makes the server or the way to it misbehave; what it returns is held for the run's length.
  std::function<std::unique_ptr<store::ResultsStore>(testing::LineStoreRig&)> make;
  const char* said;
};

// The table locked as an owner's upgrade or a long transaction holds it.
std::unique_ptr<store::ResultsStore> Locked(testing::LineStoreRig& line, const char* table) {
  auto owner = line.Open(0);
  QSqlQuery lock(owner->Database());
  EXPECT_TRUE(lock.exec("BEGIN") &&
              lock.exec(QString("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(table)))
      << lock.lastError().text().toStdString();
  return owner;
}

class ForwardTryAfterTheVerdict : public LineStoreCommandLine,
                                  public ::testing::WithParamInterface<AfterTheVerdict> {};

TEST_P(ForwardTryAfterTheVerdict, EndsWithinItsBoundAndSaysWhy) {
  simulator_.PlaceOnJig({});
  const auto held = GetParam().make(line_);
  const auto outcome = RunPair("A1", "R1", "?sslmode=disable");
  const double held_ms = outcome.ended_ms - outcome.first_out_ms;
  std::cout << GetParam().name << ": held the operator " << held_ms << " ms after the verdict"
            << std::endl;
  RecordProperty("held_after_verdict_ms", static_cast<int>(held_ms));
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_EQ(outcome.out.substr(0, 5), "PASS\n");
  ASSERT_GT(outcome.first_out_ms, 0);
  // The bound, and the program's own ending after it.
  EXPECT_LT(held_ms, 6000 + 1500) << outcome.err;
  EXPECT_NE(outcome.err.find("1 still queued for the line's store: "), std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find(GetParam().said), std::string::npos) << outcome.err;
  auto station = testing::Checked(
      store::ResultsStore::Open(QString::fromStdString(local_), store::OpenMode::kExisting));
  EXPECT_EQ(testing::Checked(station->Outbox()).queued_runs, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Misbehaving, ForwardTryAfterTheVerdict,
    ::testing::Values(
        AfterTheVerdict{"SchemaTableLocked",
                        [](testing::LineStoreRig& line) { return Locked(line, "kovit_schema"); },
                        "the line's store is slow to answer: cannot read the store's schema "
                        "version: ERROR:  canceling statement due to statement timeout"},
        AfterTheVerdict{"RunsTableLocked",
                        [](testing::LineStoreRig& line) { return Locked(line, "runs"); },
                        "the line's store is slow to answer: "},
        AfterTheVerdict{"SilentAfterTheStartup",
                        [](testing::LineStoreRig& line) {
                          line.Proxy().StallEachAfterItsStartup();
                          return std::unique_ptr<store::ResultsStore>();
                        },
                        "the line's store is out of reach: cannot open the store "},
        AfterTheVerdict{"SilentAtTheSessionsSetUp",
                        [](testing::LineStoreRig& line) {
                          line.Proxy().StallEachAsked("set_config");
                          return std::unique_ptr<store::ResultsStore>();
                        },
                        "the server did not answer within 6 s"},
        AfterTheVerdict{"SilentAtTheInsert",
                        [](testing::LineStoreRig& line) {
                          line.Proxy().StallEachAsked("INSERT INTO runs");
                          return std::unique_ptr<store::ResultsStore>();
                        },
                        "takes bytes and gives none back"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineStoreOptions, MistakesAreUsageErrors) {
  const struct {
    std::vector<std::string> arguments;
    const char* said;
  } cases[] = {
      {{"--forward", "--line-store", "postgresql://u@h/db"}, "--forward needs --store"},
      {{"--forward", "--store", "s.sqlite"}, "--forward needs --line-store"},
      {{"--forward", "--store", "postgresql://u@h/db", "--line-store", "postgresql://u@h/l"},
       "--store must be this station's SQLite file"},
      {{"--forward", "--store", "s.sqlite", "--line-store", "l.sqlite"},
       "--line-store takes a postgresql://"},
      {{"--alarm-serial", "A1", "--relay-serial", "R1", "--alarm-port", "/dev/null", "--relay-port",
        "/dev/null", "--line-store", "postgresql://u@h/l"},
       "--line-store needs --store"},
      // An address the station cannot use is said before the run, not as a queue that grows
      // run after run "out of reach"; a password in it is never repeated.
      {{"--alarm-serial", "A1", "--relay-serial", "R1", "--alarm-port", "/dev/null", "--relay-port",
        "/dev/null", "--store", "s.sqlite", "--line-store",
        "postgresql://u@h/l?sslmode=require&options=-cwork_mem%3D1GB"},
       "--line-store: the store's address holds the parameter 'options', which it does not take"},
      {{"--alarm-serial", "A1", "--relay-serial", "R1", "--alarm-port", "/dev/null", "--relay-port",
        "/dev/null", "--store", "s.sqlite", "--line-store", "postgresql://u@h/l?password=Secret-1"},
       "--line-store: the store's address holds a password parameter"},
      {{"--alarm-serial", "A1", "--relay-serial", "R1", "--alarm-port", "/dev/null", "--relay-port",
        "/dev/null", "--store", "s.sqlite", "--line-store", "postgresql://u:Secret-1@h/l"},
       "--line-store: the store's address holds a password (user:password@)"},
      {{"--forward", "--store", "s.sqlite", "--line-store", "postgresql://u@h/l?passfile=/x"},
       "--line-store: the store's address holds a passfile parameter"},
      {{"--mark-jig", "serviced", "--jig", "J1", "--store", "s.sqlite", "--line-store",
        "postgresql://u@h/l?host=elsewhere"},
       "--line-store: the store's address holds the parameter 'host'"},
      {{"--release-jig", "J1", "--reason", "checked", "--operator", "E", "--store", "s.sqlite",
        "--line-store", "postgresql://u:Secret-1@h/l"},
       "--line-store: the store's address holds a password"},
      {{"--forward", "--dry-run", "--store", "postgresql://u@h/db"},
       "--forward --dry-run lists the queue in a station's own SQLite --store"},
  };
  for (const auto& c : cases) {
    const auto outcome = RunProgram(KOVIT_PRODUCTION_TEST, c.arguments);
    EXPECT_EQ(outcome.exit_status, 64) << c.said;
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("Secret-1"), std::string::npos) << outcome.err;
  }
}

}  // namespace
}  // namespace kovit::forward
