#include "tools/simulator/module_simulator.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "serial/posix_serial_device.h"
#include "serial/serial_link.h"

namespace kovit::simulator {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Polls `condition` until it holds or a generous deadline passes; true when it held.
bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = Clock::now() + 10s;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

struct NoMessages : serial::MessageSink {
  void ShowMessage(const std::string& text) override { ADD_FAILURE() << text; }
};

// The tester's side of the simulator's two lines, through the real serial layer.
class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alarm_ = device_.Open(simulator_.AlarmPath()).handle;
    relay_ = device_.Open(simulator_.RelayPath()).handle;
    ASSERT_NE(alarm_, serial::kInvalidPortHandle);
    ASSERT_NE(relay_, serial::kInvalidPortHandle);
    link_.ConfigurePort(alarm_);
    link_.ConfigurePort(relay_);
  }
  void TearDown() override {
    link_.ClosePort(alarm_);
    link_.ClosePort(relay_);
  }
  // Sends a byte to the alarm module and waits until the module has taken it in.
  void SendToAlarm(std::uint8_t byte) {
    const auto before = simulator_.AlarmBytesReceived();
    link_.WriteToPort(alarm_, byte);
    ASSERT_TRUE(WaitUntil([&] { return simulator_.AlarmBytesReceived() > before; }));
  }
  // Polls, and returns the `count` bytes the module answers with. The module then has sent
  // exactly those: it sends nothing that was not asked for.
  Bytes Poll(std::size_t count = 1) {
    const auto sent_before = simulator_.AlarmBytesSent();
    SendToAlarm(protocol::kPollRequest);
    Bytes got = Receive(count);
    EXPECT_EQ(simulator_.AlarmBytesSent() - sent_before, count);
    return got;
  }
  // Reads until `count` bytes have come, or the deadline has passed.
  Bytes Receive(std::size_t count) {
    Bytes got;
    WaitUntil([&] {
      std::uint8_t byte = 0;
      while (got.size() < count && link_.ReadFromPort(alarm_, byte)) got.push_back(byte);
      return got.size() >= count;
    });
    return got;
  }

  ModuleSimulator simulator_;
  serial::PosixSerialDevice device_;
  NoMessages messages_;
  serial::SerialLink link_{device_, messages_};
  serial::PortHandle alarm_ = serial::kInvalidPortHandle;
  serial::PortHandle relay_ = serial::kInvalidPortHandle;
};

TEST_F(SimulatorTest, AlarmModuleAnswersEachPollWithItsInputs) {
  simulator_.SetInputs(0x5A);
  EXPECT_EQ(Poll(), Bytes{0x5A});
  SendToAlarm(0x55);  // not a poll
  EXPECT_EQ(simulator_.AlarmBytesSent(), 1u);
  simulator_.SetInputs(0x0A);  // a byte a cooked line would have mangled
  EXPECT_EQ(Poll(), Bytes{0x0A});
  EXPECT_EQ(simulator_.PollsAnswered(), 2u);
}

TEST_F(SimulatorTest, MisbehavingAlarmModule) {
  const struct {
    const char* name;
    AlarmBehaviour behaviour;
    Bytes reply;
  } cases[] = {
      {"silent", {0ms, true, 0, {}}, {}},
      {"extra", {0ms, false, 2, {}}, {0x03, 0x03, 0x03}},
      {"garbage", {0ms, false, 0, {0x11, 0x13}}, {0x03, 0x11, 0x13}},
      // A two-wire converter: the poll comes back ahead of the reply.
      {"echo", {0ms, false, 0, {}, 0, {}, true}, {0xAA, 0x03}},
  };
  simulator_.SetInputs(0x03);
  for (const auto& c : cases) {
    simulator_.SetAlarmBehaviour(c.behaviour);
    EXPECT_EQ(Poll(c.reply.size()), c.reply) << c.name;
  }
}

TEST_F(SimulatorTest, InputsFlipOnEveryPollWhenAsked) {
  simulator_.SetInputs(0x10);
  AlarmBehaviour flipping;
  flipping.reply_delay = 0ms;
  flipping.flip_after_reply = 0x01;
  simulator_.SetAlarmBehaviour(flipping);
  EXPECT_EQ(Poll(), Bytes{0x10});
  EXPECT_EQ(Poll(), Bytes{0x11});
  EXPECT_EQ(Poll(), Bytes{0x10});
  simulator_.SetAlarmBehaviour({});
  EXPECT_EQ(Poll(), Bytes{0x11});
  EXPECT_EQ(Poll(), Bytes{0x11});
}

TEST_F(SimulatorTest, DelayedReplyArrivesLate) {
  simulator_.SetInputs(0x01);
  simulator_.SetAlarmBehaviour({80ms, false, 0, {}});
  EXPECT_EQ(Poll(), Bytes{0x01});
  // The module's own log says when the poll came and when the reply left.
  const auto traffic = simulator_.TakeTraffic();
  ASSERT_EQ(traffic.size(), 2u);
  EXPECT_EQ(traffic[1].direction, Direction::kFromModule);
  EXPECT_GE(traffic[1].at - traffic[0].at, 80ms);
}

TEST_F(SimulatorTest, RelayModuleRecordsEveryByteInOrder) {
  for (std::uint8_t byte : {0x00, 0x04, 0x24, 0x24}) link_.WriteToPort(relay_, byte);
  ASSERT_TRUE(WaitUntil([&] { return simulator_.RelayByteCount() >= 4; }));
  const auto bytes = simulator_.RelayBytes();
  ASSERT_EQ(bytes.size(), 4u);
  EXPECT_EQ(bytes[1].second, 0x04);
  EXPECT_LE(bytes[0].first, bytes[3].first);
  EXPECT_EQ(simulator_.Relays(), 0x24);

  const auto traffic = simulator_.TakeTraffic();
  ASSERT_EQ(traffic.size(), 4u);
  EXPECT_EQ(traffic[2].line, Line::kRelay);
  EXPECT_EQ(traffic[2].direction, Direction::kToModule);
  EXPECT_TRUE(simulator_.TakeTraffic().empty());
}

TEST_F(SimulatorTest, ScriptChangesTheInputsOnTime) {
  const auto start = Clock::now();
  simulator_.RunScript(ParseScript("# at ms, inputs\n0 0x01\n40 0x80  # later\n"));
  ASSERT_TRUE(WaitUntil([&] { return simulator_.Inputs() == 0x80; }));
  EXPECT_GE(simulator_.InputsChangedAt() - start, 40ms) << "the second step came early";
  EXPECT_EQ(Poll(), Bytes{0x80});
}

TEST(ParseScript, RejectsWhatItCannotRead) {
  EXPECT_EQ(ParseScript("\n# nothing\n").size(), 0u);
  EXPECT_THROW(ParseScript("10\n"), std::invalid_argument);
  EXPECT_THROW(ParseScript("10 0x100\n"), std::invalid_argument);
  EXPECT_THROW(ParseScript("-5 1\n"), std::invalid_argument);
  EXPECT_THROW(ParseScript("abc def\n"), std::invalid_argument) << "a line of words is no step";
  EXPECT_THROW(ParseScript("10 1 2\n"), std::invalid_argument);
  const auto steps = ParseScript("50 2\n10 1\n");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].inputs, 1) << "steps are played in time order";
}

TEST_F(SimulatorTest, UnplugBreaksTheLineAndReplugRestoresItUnderTheSameName) {
  simulator_.SetInputs(0x07);
  simulator_.Unplug(Line::kAlarm);
  EXPECT_EQ(device_.WriteByte(alarm_, 0xAA).error, EIO);
  EXPECT_EQ(device_.Open(simulator_.AlarmPath()).error, ENOENT);

  simulator_.Replug(Line::kAlarm);
  link_.ClosePort(alarm_);
  alarm_ = device_.Open(simulator_.AlarmPath()).handle;
  ASSERT_NE(alarm_, serial::kInvalidPortHandle);
  link_.ConfigurePort(alarm_);
  EXPECT_EQ(Poll(), Bytes{0x07});
}

// The paths are what a tester opens: they stay what they were while a line is pulled and
// plugged in again, from whichever thread reads them.
TEST_F(SimulatorTest, PathsStayTheSameWhileALineIsReplugged) {
  const std::string alarm = simulator_.AlarmPath();
  const std::string relay = simulator_.RelayPath();
  std::atomic<bool> done{false};
  std::thread replugger([&] {
    for (int i = 0; i < 200; ++i) {
      simulator_.Unplug(Line::kAlarm);
      simulator_.Replug(Line::kAlarm);
      simulator_.Unplug(Line::kRelay);
      simulator_.Replug(Line::kRelay);
    }
    done = true;
  });
  int changed = 0;
  while (!done) {
    const std::string alarm_now = simulator_.AlarmPath();
    const std::string relay_now = simulator_.RelayPath();
    changed += alarm_now != alarm || relay_now != relay;
  }
  replugger.join();
  EXPECT_EQ(changed, 0) << "a path read while its line was replugged was not its own";
  EXPECT_TRUE(std::filesystem::is_symlink(simulator_.AlarmPath()));
}

// Open descriptors of this process.
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// A simulator that cannot open its second line leaves nothing of the first open.
TEST(ModuleSimulatorConstruction, ThatFailsLeavesNoDescriptorOpen) {
  const std::size_t before = OpenDescriptors();
  for (int i = 0; i < 3; ++i) {
    EXPECT_THROW(ModuleSimulator({"", "/nonexistent/relay"}), std::runtime_error);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace kovit::simulator
