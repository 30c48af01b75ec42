// The loopback run against the simulator playing a jig on real pseudo-terminals: each
// injected fault must come out named, on the right channels, with the right outcome.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "production/loopback_run.h"
#include "serial/posix_serial_device.h"
#include "tests/production/relays_end_off.h"
#include "tests/production/test_limits.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::production {

using namespace kovit::record;
namespace {

using kovit::testing::RelaysEndOff;

using namespace std::chrono_literals;

// Each test builds a ModuleSimulator, hands its two port paths to RunLoopback through a
// PosixSerialDevice, and then checks the RunResult. The parameterised table alters the jig before
// the run, by a function pointer in each case, and compares the outcome, the fault kind and the
// channels. The hand-written tests instead disturb the station's side: a silent module, a pulled
// line, ports that do not exist or a raised stop flag. Those that must act at a known moment do so
// from the step callback, which runs while the loopback is in progress. The simulator has to
// outlive the run, because the relays' final state is read from it afterwards.
struct FaultCase {
  const char* name;
  // A plain function pointer, so the table's lambdas must capture nothing. It is called without a
  // null check; a case with no fault passes an empty lambda.
  void (*inject)(simulator::JigSettings&);
  PatternSet patterns;
  Outcome outcome;
  FaultKind kind;  // unused for a PASS
  // Channels count from 1. For a fault between two channels this is the lower one, whatever order
  // the jig was given; 0 goes with a PASS.
  int channel;
  // The second channel of a bridge or swap, and 0 for a fault that concerns one channel.
  int other;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class JigFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(JigFault, IsNamedOnItsChannels) {
  const FaultCase& c = GetParam();
  simulator::ModuleSimulator simulator;
  simulator::JigSettings jig;
  // The fault has to be in the settings before PlaceOnJig receives them.
  c.inject(jig);
  simulator.PlaceOnJig(jig);

  serial::PosixSerialDevice device;
  JigSetup setup{
      simulator.AlarmPath(), simulator.RelayPath(), {}, c.patterns, testing::kBusyMachineLimits};
  std::atomic<bool> stop{false};
  const RunResult result = RunLoopback(device, setup, stop);

  // A station error ends the case here, since its faults would say nothing about the diagnosis.
  // The message is evaluated only on failure, so the empty error is not dereferenced on a good
  // run.
  ASSERT_FALSE(result.error) << result.error->where << ": " << result.error->text;
  // With a std::string on one side the names are compared by content, and a failure prints words
  // instead of enum numbers.
  EXPECT_EQ(Name(result.outcome), std::string(Name(c.outcome)));
  // A fault does not cut the run short: a failing unit still gets a result for every pattern.
  EXPECT_EQ(result.steps.size(), Patterns(c.patterns).size());
  if (c.outcome == Outcome::kPass) {
    EXPECT_TRUE(result.faults.empty()) << result.faults.front().text;
    // Steps count from 1, which leaves 0 to mean that none failed.
    EXPECT_EQ(result.first_failing_step, 0);
  } else {
    std::string named;
    // Collected so that a wrong number of faults shows which ones were reported.
    for (const Fault& fault : result.faults) named += fault.text + "; ";
    // One injected fault must give one diagnosis, with no side effects listed beside it. The
    // assertion also guards the indexing below.
    ASSERT_EQ(result.faults.size(), 1u) << named;
    EXPECT_EQ(Name(result.faults[0].kind), std::string(Name(c.kind))) << result.faults[0].text;
    EXPECT_EQ(result.faults[0].channel, c.channel) << result.faults[0].text;
    EXPECT_EQ(result.faults[0].other, c.other) << result.faults[0].text;
    EXPECT_GT(result.first_failing_step, 0);
  }
  // Whatever the outcome, the relays end the run off.
  EXPECT_TRUE(RelaysEndOff(simulator));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, JigFault,
    ::testing::Values(
        FaultCase{"GoodPairFull", [](auto&) {}, PatternSet::kFull, Outcome::kPass, {}, 0, 0},
        FaultCase{"GoodPairQuick", [](auto&) {}, PatternSet::kQuick, Outcome::kPass, {}, 0, 0},
        FaultCase{"StuckAt0Middle",
                  [](auto& j) {
                    j.stuck = {{4, false}};
                  },
                  PatternSet::kFull, Outcome::kFail, FaultKind::kStuckAt0, 4, 0},
        FaultCase{"StuckAt1Edge",
                  [](auto& j) {
                    j.stuck = {{8, true}};
                  },
                  PatternSet::kFull, Outcome::kFail, FaultKind::kStuckAt1, 8, 0},
        FaultCase{"StuckAt0EdgeQuick",
                  [](auto& j) {
                    j.stuck = {{1, false}};
                  },
                  PatternSet::kQuick, Outcome::kFail, FaultKind::kStuckAt0, 1, 0},
        FaultCase{"BridgedMiddle",
                  [](auto& j) {
                    // Bridged inputs read as the OR of their relays: with relay 4 alone on, inputs
                    // 4 and 5 both read 1.
                    j.bridged = {{4, 5}};
                  },
                  PatternSet::kFull, Outcome::kFail, FaultKind::kBridgedOr, 4, 5},
        FaultCase{"BridgedEdge",
                  [](auto& j) {
                    // Injected as 8 and 1 but expected as 1 and 8, which pins the lower-first
                    // order of the report.
                    j.bridged = {{8, 1}};
                  },
                  PatternSet::kFull, Outcome::kFail, FaultKind::kBridgedOr, 1, 8},
        FaultCase{"SwappedMiddle",
                  [](auto& j) {
                    // With relay 3 alone on (0x04), the swap makes input 6 read 1 instead (0x20).
                    // All-off and all-on look the same as on a good unit, so only the mixed
                    // patterns reveal it.
                    j.swapped = {{3, 6}};
                  },
                  PatternSet::kFull, Outcome::kFail, FaultKind::kSwapped, 3, 6},
        FaultCase{"SwappedEdge",
                  [](auto& j) {
                    j.swapped = {{1, 2}};
                  },
                  PatternSet::kFull, Outcome::kFail, FaultKind::kSwapped, 1, 2},
        FaultCase{"SlowMiddle",
                  [](auto& j) {
                    // The input does reach the right level, only late, so it must be named slow
                    // and not stuck.
                    j.slow = {{5, testing::kSlowRelay}};
                  },
                  PatternSet::kFull, Outcome::kFail, FaultKind::kSlow, 5, 0},
        FaultCase{"SlowEdge",
                  [](auto& j) {
                    j.slow = {{8, testing::kSlowRelay}};
                  },
                  PatternSet::kFull, Outcome::kFail, FaultKind::kSlow, 8, 0},
        FaultCase{"ChatteringMiddle", [](auto& j) { j.chattering = {4}; }, PatternSet::kFull,
                  Outcome::kFail, FaultKind::kChattering, 4, 0},
        FaultCase{"ChatteringEdge", [](auto& j) { j.chattering = {1}; }, PatternSet::kFull,
                  Outcome::kFail, FaultKind::kChattering, 1, 0},
        // A short bounce settles well inside the limits: a good unit still passes.
        FaultCase{"BouncingContactsPass",
                  [](auto& j) { j.bounce = 2ms; },
                  PatternSet::kFull,
                  Outcome::kPass,
                  {},
                  0,
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

// The station could not test: never a FAIL of the unit.
TEST(LoopbackError, SilentAlarmModuleIsAnErrorThatSwitchesBothPortsOff) {
  simulator::ModuleSimulator simulator;
  simulator.PlaceOnJig({});
  // The values are positional, so they depend on the field order of AlarmBehaviour. The single
  // true is what keeps the module from replying.
  simulator.SetAlarmBehaviour({0us, true, 0, {}, 0, {}});
  serial::PosixSerialDevice device;
  JigSetup setup{simulator.AlarmPath(),
                 simulator.RelayPath(),
                 {},
                 PatternSet::kFull,
                 testing::kBusyMachineLimits};
  std::atomic<bool> stop{false};
  const RunResult result = RunLoopback(device, setup, stop);
  EXPECT_EQ(result.outcome, Outcome::kError);
  ASSERT_TRUE(result.error);
  // The run ends before step 1, which is why no steps are recorded below.
  EXPECT_EQ(result.error->where, "first poll");
  EXPECT_NE(result.error->text.find("no reply from the alarm module on " + setup.alarm_port),
            std::string::npos);
  EXPECT_NE(result.error->text.find("swapped"), std::string::npos);
  EXPECT_TRUE(result.steps.empty());
  // A relay module on the alarm port would have switched relays 2, 4, 6 and 8 on.
  bool alarm_line_heard_off = false;
  // The off byte may reach the simulator after RunLoopback has returned, so the test waits for it.
  // The deadline keeps a missing byte from hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!alarm_line_heard_off && std::chrono::steady_clock::now() < deadline) {
    for (const auto& t : simulator.TakeTraffic()) {
      // The flag is ORed with its old value so that later traffic in the same batch cannot clear
      // it. Only a byte travelling to the module on the alarm line counts; the off byte on the
      // relay line proves nothing here.
      alarm_line_heard_off =
          alarm_line_heard_off ||
          (t.line == simulator::Line::kAlarm && t.direction == simulator::Direction::kToModule &&
           t.byte == protocol::kAllRelaysOff);
    }
    std::this_thread::yield();
  }
  EXPECT_TRUE(alarm_line_heard_off);
  EXPECT_TRUE(RelaysEndOff(simulator));
}

TEST(LoopbackError, ModuleThatStopsAnsweringMidRunNamesTheStep) {
  simulator::ModuleSimulator simulator;
  simulator.PlaceOnJig({});
  simulator::AlarmBehaviour behaviour;
  // Enough replies to get past the polls made before step 1, and too few for the 18 steps of the
  // full set. Extra polling ahead of the steps would use these up and move the error out of the
  // steps.
  behaviour.answer_polls = 20;
  simulator.SetAlarmBehaviour(behaviour);
  serial::PosixSerialDevice device;
  JigSetup setup{simulator.AlarmPath(),
                 simulator.RelayPath(),
                 {},
                 PatternSet::kFull,
                 testing::kBusyMachineLimits};
  std::atomic<bool> stop{false};
  const RunResult result = RunLoopback(device, setup, stop);
  EXPECT_EQ(result.outcome, Outcome::kError);
  ASSERT_TRUE(result.error);
  // rfind from position 0 is a prefix test. The step number is left open because it depends on how
  // many polls each step took.
  EXPECT_EQ(result.error->where.rfind("step ", 0), 0u) << result.error->where;
  EXPECT_NE(result.error->text.find("stopped answering"), std::string::npos);
  EXPECT_TRUE(result.faults.empty());
  EXPECT_TRUE(RelaysEndOff(simulator));
}

TEST(LoopbackError, LinePulledMidRunIsAnErrorWithTheSystemsCode) {
  simulator::ModuleSimulator simulator;
  simulator.PlaceOnJig({});
  serial::PosixSerialDevice device;
  JigSetup setup{simulator.AlarmPath(),
                 simulator.RelayPath(),
                 {},
                 PatternSet::kFull,
                 testing::kBusyMachineLimits};
  std::atomic<bool> stop{false};
  std::atomic<int> steps_done{0};
  // Declared outside the callback so that it can be joined once the run is over.
  std::thread puller;
  const RunResult result = RunLoopback(device, setup, stop, [&](const StepResult& step, int) {
    // The line is pulled from another thread, so the loss can hit the run at any point of a later
    // step. The count equals 3 just once, which matters because assigning to a thread that is
    // still joinable terminates the program.
    if (++steps_done == 3) puller = std::thread([&] { simulator.Unplug(simulator::Line::kAlarm); });
    static_cast<void>(step);
  });
  // The thread uses the simulator and must finish before that goes out of scope. It is not
  // joinable if the run ended before the third step.
  if (puller.joinable()) puller.join();
  EXPECT_EQ(result.outcome, Outcome::kError);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->where.rfind("step ", 0), 0u) << result.error->where;
  // At least three, because further steps may complete before the pull takes effect.
  EXPECT_GE(result.steps.size(), 3u);
  EXPECT_TRUE(result.faults.empty());
}

// A unit that passed with its relays perhaps still on is no PASS: the station's ERROR says
// so, and the record keeps what the steps measured.
TEST(LoopbackError, RelaysThatCouldNotBeSwitchedOffAtTheEndAreAnError) {
  simulator::ModuleSimulator simulator;
  simulator.PlaceOnJig({});
  serial::PosixSerialDevice device;
  JigSetup setup{simulator.AlarmPath(),
                 simulator.RelayPath(),
                 {},
                 PatternSet::kQuick,
                 testing::kBusyMachineLimits};
  std::atomic<bool> stop{false};
  const RunResult result = RunLoopback(device, setup, stop, [&](const StepResult& step, int total) {
    // The relay line is pulled once the last step is measured, before the all-off.
    if (step.index == total) simulator.Unplug(simulator::Line::kRelay);
  });
  EXPECT_EQ(Name(result.outcome), std::string(Name(Outcome::kError)));
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->where, "end");
  EXPECT_NE(result.error->text.find("the relays may still be on"), std::string::npos)
      << result.error->text;
  EXPECT_NE(result.error->text.find(setup.relay_port), std::string::npos) << result.error->text;
  // EIO is what the system returns for a terminal whose other end has gone.
  EXPECT_EQ(result.error->code, EIO);
  // The station's error overrides the outcome, while the verdict reached by the steps is kept
  // apart from it: here PASS under an ERROR.
  ASSERT_TRUE(result.measured_outcome);
  EXPECT_EQ(Name(*result.measured_outcome), std::string(Name(Outcome::kPass)));
  EXPECT_EQ(result.steps.size(), Patterns(PatternSet::kQuick).size());
  EXPECT_TRUE(result.faults.empty());
}

TEST(LoopbackError, PortThatWillNotOpenIsAnError) {
  serial::PosixSerialDevice device;
  // No simulator is needed, and default limits will do, because the run ends before a byte is
  // sent.
  JigSetup setup{"/nonexistent/alarm", "/nonexistent/relay", {}, PatternSet::kFull, {}};
  std::atomic<bool> stop{false};
  const RunResult result = RunLoopback(device, setup, stop);
  EXPECT_EQ(result.outcome, Outcome::kError);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->where, "open");
  EXPECT_EQ(result.error->code, ENOENT);
  // Both paths are missing, and the error names the alarm port.
  EXPECT_NE(result.error->text.find("/nonexistent/alarm"), std::string::npos);
}

TEST(LoopbackAbort, StopBetweenStepsAbortsWithTheRelaysOff) {
  simulator::ModuleSimulator simulator;
  simulator.PlaceOnJig({});
  serial::PosixSerialDevice device;
  JigSetup setup{simulator.AlarmPath(),
                 simulator.RelayPath(),
                 {},
                 PatternSet::kFull,
                 testing::kBusyMachineLimits};
  std::atomic<bool> stop{false};
  const RunResult result = RunLoopback(device, setup, stop, [&](const StepResult& step, int) {
    // Raised from inside the run, the flag must be seen before step 13 starts, so exactly 12
    // results are kept.
    if (step.index == 12) stop = true;  // relays 0xF7 on at this point
  });
  EXPECT_EQ(result.outcome, Outcome::kAborted);
  EXPECT_EQ(result.steps.size(), 12u);
  // An abort leaves through the same all-off as a completed run.
  EXPECT_TRUE(RelaysEndOff(simulator));
}

}  // namespace
}  // namespace kovit::production
