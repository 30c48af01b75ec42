// A line that carries more or later bytes than the module sends is the station's ERROR, named
// with its port and what it carried: a poll is answered by exactly one byte, and a byte that
// arrives while no poll is outstanding is never a reply. The unit is not judged on it.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <sstream>
#include <string>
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

// Whether the text shows what the line carried in hex: "... asked for (AA 00) ...", with
// " ..." after the bytes when there were more.
bool ShowsBytesInHex(const std::string& text) {
  const std::string before = "asked for (";
  const auto at = text.find(before);
  if (at == std::string::npos) return false;
  const auto end = text.find(')', at);
  std::istringstream words(text.substr(at + before.size(), end - at - before.size()));
  int bytes = 0;
  for (std::string word; words >> word;) {
    if (word == "...") continue;
    if (word.size() != 2 || !std::isxdigit(word[0]) || !std::isxdigit(word[1])) return false;
    ++bytes;
  }
  return bytes > 0;
}

simulator::AlarmBehaviour Echoing() {
  simulator::AlarmBehaviour behaviour;
  behaviour.echo = true;
  return behaviour;
}

simulator::AlarmBehaviour NoiseAfterEachReply() {
  simulator::AlarmBehaviour behaviour;
  behaviour.garbage = {0x00};
  return behaviour;
}

simulator::AlarmBehaviour EachReplyTwice() {
  simulator::AlarmBehaviour behaviour;
  behaviour.extra_replies = 1;
  return behaviour;
}

simulator::AlarmBehaviour HeldPast(std::chrono::milliseconds delay) {
  simulator::AlarmBehaviour behaviour;
  behaviour.reply_delay = delay;
  return behaviour;
}

// A reply time-out with room on both sides of a 60 ms reply: past it, and back before the
// time-out's wait for a late reply has passed, however busy the machine.
Limits TimeOut40ms() {
  Limits limits = testing::kBusyMachineLimits;
  limits.reply = 40ms;
  return limits;
}

struct LineCase {
  const char* name;
  simulator::AlarmBehaviour behaviour;
  // What becomes of the line once the latency is measured, if it changes then.
  std::optional<simulator::AlarmBehaviour> once_measured;
  // Bytes the line carries unasked after step 2, if any.
  std::vector<std::uint8_t> after_step_2;
  Limits limits;
  std::vector<std::string> says;  // besides the alarm port's name
  std::string where;              // empty: wherever the line showed it first
  bool shows_bytes = true;        // the text shows the bytes the line carried, in hex
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class LineFault : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineFault, IsTheStationsErrorNamingTheLine) {
  const LineCase& c = GetParam();
  simulator::ModuleSimulator simulator;
  simulator.PlaceOnJig({});
  simulator.SetAlarmBehaviour(c.behaviour);
  serial::PosixSerialDevice device;
  const JigSetup setup{
      simulator.AlarmPath(), simulator.RelayPath(), {}, PatternSet::kFull, c.limits};
  std::atomic<bool> stop{false};
  const RunResult result = RunLoopback(
      device, setup, stop,
      [&](const StepResult& step, int) {
        if (step.index == 2 && !c.after_step_2.empty()) {
          simulator.SendOnAlarmLine(c.after_step_2);
        }
      },
      [&](const ReplyLatency&) {
        if (c.once_measured) simulator.SetAlarmBehaviour(*c.once_measured);
      });

  ASSERT_TRUE(result.error) << "a line that carries what the module did not send passed as "
                            << Name(result.outcome);
  EXPECT_EQ(Name(result.outcome), std::string(Name(Outcome::kError)));
  EXPECT_FALSE(result.measured_outcome);
  EXPECT_TRUE(result.faults.empty()) << result.faults.front().text;
  EXPECT_NE(result.error->text.find(setup.alarm_port), std::string::npos) << result.error->text;
  // What it carried, in hex. (Which of the bytes was the surplus cannot be known: an echoed
  // poll reads as the inputs 0xAA.)
  if (c.shows_bytes) {
    EXPECT_TRUE(ShowsBytesInHex(result.error->text)) << result.error->text;
  }
  for (const std::string& words : c.says) {
    EXPECT_NE(result.error->text.find(words), std::string::npos)
        << "no '" << words << "' in: " << result.error->text;
  }
  if (!c.where.empty()) {
    EXPECT_EQ(result.error->where, c.where);
  }
  EXPECT_TRUE(RelaysEndOff(simulator));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineFault,
    ::testing::Values(
        // A two-wire converter sends each poll back ahead of its reply: 0xAA is an input
        // state too, so the echo is told by its count, never by its value.
        LineCase{"AdapterThatEchoesEachPoll",
                 Echoing(),
                 {},
                 {},
                 testing::kBusyMachineLimits,
                 {"carried bytes no poll asked for", "echoes"},
                 ""},
        // Noise after each reply read as a reply: once "channels 1 to 8 stuck at 0".
        LineCase{"NoiseAfterEachReply",
                 NoiseAfterEachReply(),
                 {},
                 {},
                 testing::kBusyMachineLimits,
                 {"carried bytes no poll asked for", "00"},
                 ""},
        LineCase{"EachReplySentTwice",
                 EachReplyTwice(),
                 {},
                 {},
                 testing::kBusyMachineLimits,
                 {"carried bytes no poll asked for"},
                 ""},
        // More stale bytes than are read at once: the rest were once taken for a reply
        // that came in no time.
        LineCase{"BacklogOfStaleBytes",
                 {},
                 {},
                 std::vector<std::uint8_t>(20, 0x5A),
                 testing::kBusyMachineLimits,
                 {"carried bytes no poll asked for", "5A 5A", "..."},
                 "step 3"},
        // The adapter slows down once the latency is measured: the first late reply is
        // let go, the second ends the run.
        LineCase{"TwoLateRepliesInARun",
                 {},
                 HeldPast(60ms),
                 {},
                 TimeOut40ms(),
                 {"2 replies", "reply time-out of 40 ms", "serial adapter", "alarm module itself"},
                 "step 1",
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kovit::production
