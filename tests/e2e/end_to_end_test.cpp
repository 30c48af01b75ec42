// The real window, real pseudo-terminals, and the module simulator on the far side.
#include <sys/ioctl.h>

#include <QCheckBox>
#include <QSpinBox>

#include "serial/posix_serial_device.h"
#include "tests/ui/window_fixture.h"
#include "tools/simulator/module_simulator.h"
#include "ui/widgets/lamp_colours.h"

namespace kovit::testing {
namespace {

using simulator::ModuleSimulator;
using Bytes = std::vector<std::uint8_t>;

class EndToEnd : public WindowTest {
 protected:
  void SetUp() override {
    device_in_use_ = &device_;
    Open(device_, {simulator_.AlarmPath(), simulator_.RelayPath()});
  }
  void ChooseBothPorts() {
    Choose("cbAlarmsPort", QString::fromStdString(simulator_.AlarmPath()));
    Choose("cbRelaysPort", QString::fromStdString(simulator_.RelayPath()));
    WAIT_EQ(simulator_.RelayByteCount(), 1u);
  }
  void SetInterval(int ms) { Control<QSpinBox>("seInterval")->setValue(ms); }
  // Lamps as a byte, bit i lit = lamp i + 1 red.
  std::uint8_t LampByte(const char* prefix) {
    std::uint8_t byte = 0;
    for (int i = 1; i <= protocol::kChannels; ++i) {
      if (Lamp(QString("%1%2").arg(prefix).arg(i)) == ui::kRed) {
        byte |= static_cast<std::uint8_t>(1u << (i - 1));
      }
    }
    return byte;
  }
  std::uint8_t AlarmLamps() { return LampByte("sAlarm"); }
  std::uint8_t RelayLamps() { return LampByte("sRelay"); }
  // Waits until the tester has polled `count` more times.
  void WaitForPolls(std::size_t count) {
    const std::size_t before = simulator_.AlarmBytesReceived();
    WAIT_UNTIL(simulator_.AlarmBytesReceived() >= before + count);
  }
  // Bytes waiting to be read at the tester's end of the alarm line.
  int WaitingAtTester() {
    int waiting = -1;
    ::ioctl(static_cast<int>(window_->TesterLogic().AlarmsPortHandle()), FIONREAD, &waiting);
    return waiting;
  }
  Bytes RelayBytesSince(std::size_t first) {
    Bytes bytes;
    for (const auto& [at, byte] : simulator_.RelayBytes(first)) bytes.push_back(byte);
    return bytes;
  }

  ModuleSimulator simulator_;
  serial::PosixSerialDevice device_;
};

// Relays driven by the inputs while the timer ticks at 10 ms.
struct FollowCase {
  const char* name;
  std::vector<std::pair<int, int>> assignments;  // input -> relay
  std::uint8_t switched_by_hand;                 // while running, before the inputs change
  bool manual;
  std::uint8_t inputs;
  std::uint8_t relays;  // what the relay module ends up with
};

void PrintTo(const FollowCase& c, std::ostream* os) {
  *os << c.name;
}

class Follow : public EndToEnd, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(Follow, RelayModuleEndsUpAsTheInputsAndModeSay) {
  const FollowCase& c = GetParam();
  ChooseBothPorts();
  for (auto [input, relay] : c.assignments) {
    Choose(QString("cbAR%1").arg(input), QString::number(relay));
  }
  SetInterval(10);
  Click("bStart");
  for (int relay = 1; relay <= protocol::kChannels; ++relay) {
    if (c.switched_by_hand & (1u << (relay - 1))) Click(QString("bbRelay%1").arg(relay));
  }
  if (!c.manual) Click("cbManual");
  simulator_.SetInputs(c.inputs);

  WAIT_EQ(AlarmLamps(), c.inputs);
  WAIT_EQ(simulator_.Relays(), c.relays);
  WaitForPolls(5);  // and it stays so, tick after tick
  EXPECT_EQ(simulator_.Relays(), c.relays);
  EXPECT_EQ(RelayLamps(), c.relays);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, Follow,
    ::testing::Values(
        FollowCase{"FirstOfTwoInputsOnOneRelay", {{1, 3}, {4, 3}}, 0, true, 0x01, 0x04},
        FollowCase{"SecondOfTwoInputsOnOneRelay", {{1, 3}, {4, 3}}, 0, true, 0x08, 0x04},
        FollowCase{"NeitherInputActive", {{1, 3}, {4, 3}}, 0, true, 0xF6, 0x00},
        FollowCase{"EachInputItsOwnRelay", {{1, 8}, {2, 7}, {3, 6}}, 0, true, 0x05, 0xA0},
        FollowCase{"HandSwitchedRelaysStayInManualMode", {{2, 1}}, 0x30, true, 0x02, 0x31},
        FollowCase{"AutomaticModeSwitchesUnassignedOff", {{2, 1}}, 0x30, false, 0x02, 0x01}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndToEnd, StartSwitchesRelaysOffOneByOneBeforeTheFirstTick) {
  ChooseBothPorts();
  Click("bbRelay1");
  Click("bbRelay3");
  WAIT_EQ(simulator_.Relays(), 0x05);
  const std::size_t before = simulator_.RelayByteCount();

  Click("bStart");

  WAIT_UNTIL(RelayBytesSince(before).size() >= 3);
  const Bytes sent = RelayBytesSince(before);
  EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 3), (Bytes{0x04, 0x00, 0x00}));
}

TEST_F(EndToEnd, ChoosingTheRelayPortWhileRunningSendsOneAllOffByte) {
  ChooseBothPorts();
  Choose("cbAR1", "2");
  SetInterval(10);
  Click("bStart");
  simulator_.SetInputs(0x01);
  WAIT_EQ(simulator_.Relays(), 0x02);

  SetInterval(100000);  // hold the ticks off
  const std::size_t before = simulator_.RelayByteCount();
  Choose("cbRelaysPort", QString::fromStdString(simulator_.RelayPath()));
  WAIT_EQ(simulator_.Relays(), 0x00);
  // Whatever the last ticks sent may still be arriving; after it comes the one all-off byte.
  Bytes sent = RelayBytesSince(before);
  while (!sent.empty() && sent.front() == 0x02) sent.erase(sent.begin());
  EXPECT_EQ(sent, Bytes{0x00});
  EXPECT_EQ(RelayLamps(), 0x00);

  Tick();  // the locked relay follows its input again at once
  WAIT_EQ(simulator_.Relays(), 0x02);
  EXPECT_EQ(RelayLamps(), 0x02);
}

TEST_F(EndToEnd, SilentAlarmModuleLeavesTheLampsAsTheyWere) {
  ChooseBothPorts();
  SetInterval(10);
  Click("bStart");
  simulator_.SetInputs(0x05);
  WAIT_EQ(AlarmLamps(), 0x05);

  simulator_.SetAlarmBehaviour({std::chrono::microseconds(0), true, 0, {}});
  simulator_.SetInputs(0x00);
  WaitForPolls(5);
  EXPECT_EQ(AlarmLamps(), 0x05);
}

TEST_F(EndToEnd, BacklogOfRepliesDrainsFivePerTick) {
  ChooseBothPorts();
  SetInterval(100000);  // ticks come only when the test says
  Click("bStart");
  simulator_.SetInputs(0x80);
  // Each poll is answered with seven bytes, the inputs and six more. The reply delay is
  // part of the case: it holds each burst back until after its tick's reads, as on the wire.
  simulator_.SetAlarmBehaviour(
      {std::chrono::milliseconds(200), false, 0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}});

  const struct {
    std::uint8_t lamps;  // after the tick
    int waiting;         // bytes waiting at the tester's end once the tick's burst is in
  } ticks[] = {{0x00, 7}, {0x44, 2 + 7}, {0x22, 4 + 7}, {0x80, 6 + 7}};
  for (const auto& tick : ticks) {
    Tick();
    EXPECT_EQ(AlarmLamps(), tick.lamps);
    WAIT_EQ(WaitingAtTester(), tick.waiting);
  }
}

}  // namespace
}  // namespace kovit::testing
