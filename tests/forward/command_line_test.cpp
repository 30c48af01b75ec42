// kovit-production-test with the line's store: a run's exit status is the run's whatever the
// server does, and --forward drains what the runs left queued.
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <string>

#include "store/results_store.h"
#include "testkit/run_program.h"
#include "tests/forward/line_store_rig.h"
#include "tests/store/checked.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::forward {
namespace {

using testing::RunProgram;

// Needs a line store server, which the rig supplies. The test framework builds a new fixture for
// each test, so queued runs never pass from one test to the next, while the runs inside one test
// share the same local store, line store and simulator.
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

  // Plays one whole station run as a separate process. Whatever it leaves queued can reach a later
  // Forward() only through the file at local_, so both must name the same store.
  testing::ProgramOutcome RunPair(const std::string& alarm, const std::string& relay) {
    return RunProgram(KOVIT_PRODUCTION_TEST, {"--alarm-port",   simulator_.AlarmPath(),
                                              "--relay-port",   simulator_.RelayPath(),
                                              "--out",          folder_.path().toStdString(),
                                              "--station",      "line-1",
                                              "--settle-limit", "200",
                                              "--step-limit",   "600",
                                              "--alarm-serial", alarm,
                                              "--relay-serial", relay,
                                              "--store",        local_,
                                              "--line-store",   line_.Address().toStdString()});
  }
  // Takes no ports or serials, because it tests no modules and works only from what the two stores
  // hold.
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
  // Cut before the first run, so that both runs meet a server out of reach.
  line_.Proxy().Cut();
  simulator::JigSettings bridged;
  // Joining channels 4 and 5 makes the second run a failing one with status 1. With a pass and a
  // fail both tried, a lost server can neither hide a failure nor cause one.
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
        outcome.err.find("stay queued for the line's store: the line's store is out of reach"),
        std::string::npos)
        << outcome.err;
  }
  // Being out of reach is not a refusal: both runs stay queued, none is set aside, and the status
  // is 2.
  const auto still_away = Forward();
  EXPECT_EQ(still_away.exit_status, 2);
  EXPECT_EQ(still_away.out, "0 forwarded, 0 set aside, 2 left queued\n") << still_away.err;

  line_.Proxy().Pass();
  const auto back = Forward();
  EXPECT_EQ(back.exit_status, 0) << back.err;
  EXPECT_EQ(back.out, "2 forwarded, 0 set aside, 0 left queued\n") << back.err;
  EXPECT_EQ(line_.Count("SELECT COUNT(*) FROM runs"), 2);
  // Forwarded runs have left the queue, so a second pass finds nothing to send again.
  EXPECT_EQ(Forward().out, "0 forwarded, 0 set aside, 0 left queued\n");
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

// Uses no fixture, so it also runs where the rig cannot start. Status 64 is the conventional
// EX_USAGE, distinct from the 0, 1 and 2 seen above.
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
  };
  for (const auto& c : cases) {
    const auto outcome = RunProgram(KOVIT_PRODUCTION_TEST, c.arguments);
    EXPECT_EQ(outcome.exit_status, 64) << c.said;
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
  }
}

}  // namespace
}  // namespace kovit::forward
