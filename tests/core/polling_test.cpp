/*
 * Steps the tester through single timer ticks against simulated lines and checks what each tick
 * sends, reads and shows. A running tick writes a poll to the alarm line, reads the waiting
 * replies, updates the alarm lamps, and then derives the relays from the alarm byte and sends
 * them. The order matters to the failure tests: a failed poll write is only reported, while a
 * failed read throws before lamps or relays are touched. Tests that compare relay bytes first
 * empty the line of what the start sent.
 */
#include <cerrno>

#include <gtest/gtest.h>

#include "serial/failure_texts.h"
#include "serial/port_error.h"
#include "tests/core/tester_fixture.h"

namespace kovit::testing {
namespace {

using core::Lamp;
using core::PollRequest;

class PollingTest : public TesterTest {};

// The first click starts and the second stops, so the two halves cover running without ports and
// having ports without running. The reply still pending at the far end proves that the stopped
// tick did not even read.
TEST_F(PollingTest, StoppedOrPortlessTicksDoNothing) {
  tester_.bStartClick();
  tester_.Timer1Timer();  // running with neither port open
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_EQ(view_.AlarmLampByte(), 0);

  tester_.bStartClick();
  OpenBothPorts();
  Reply(0xFF);
  tester_.Timer1Timer();  // stopped with both open
  EXPECT_EQ(alarm_line_.Received(), Bytes{});
  EXPECT_EQ(relay_line_.Received(), Bytes{});
  EXPECT_EQ(view_.AlarmLampByte(), 0);
  EXPECT_EQ(alarm_line_.PendingAtFarEnd(), 1);
}

TEST_F(PollingTest, TickPollsOnceAndShowsTheReplyOnTheLamps) {
  OpenAlarmPort();
  tester_.bStartClick();
  Reply(0b1000'0101);
  tester_.Timer1Timer();

  EXPECT_EQ(alarm_line_.Received(), Bytes{PollRequest});
  EXPECT_EQ(tester_.State().AlarmByte, 0b1000'0101);
  EXPECT_EQ(view_.AlarmLampByte(), 0b1000'0101);
  EXPECT_EQ(view_.alarm_lamps[1], Lamp::kRed);
  EXPECT_EQ(view_.alarm_lamps[2], Lamp::kGrey);
}

// The second tick polls but finds no answer. That must not be taken for a zero byte, which would
// put out the lamps for inputs 3 and 6.
TEST_F(PollingTest, SilentModuleKeepsTheLastStateOnTheLamps) {
  OpenAlarmPort();
  tester_.bStartClick();
  Reply(0x24);
  tester_.Timer1Timer();
  tester_.Timer1Timer();
  EXPECT_EQ(alarm_line_.Received(), (Bytes{PollRequest, PollRequest}));
  EXPECT_EQ(tester_.State().AlarmByte, 0x24);
  EXPECT_EQ(view_.AlarmLampByte(), 0x24);
}

// Bytes 1 to 5 are read in the first tick and 6 and 7 in the second. Earlier bytes of a batch are
// dropped, so the state goes from 5 straight to 7.
TEST_F(PollingTest, BacklogDrainsFiveBytesPerTickAndTheLastOneWins) {
  OpenAlarmPort();
  tester_.bStartClick();
  alarm_line_.Send({1, 2, 3, 4, 5, 6, 7});
  tester_.Timer1Timer();
  EXPECT_EQ(tester_.State().AlarmByte, 5);
  EXPECT_EQ(alarm_line_.PendingAtFarEnd(), 2);
  tester_.Timer1Timer();
  EXPECT_EQ(tester_.State().AlarmByte, 7);
  EXPECT_EQ(view_.AlarmLampByte(), 7);
}

// Which relay bytes reach the module in one tick, from the inputs and assignments.
struct TickCase {
  const char* name;
  std::vector<std::pair<int, int>> assignments;  // input -> relay
  std::uint8_t by_hand_before_start;             // switched on while stopped, cleared by Start
  std::uint8_t by_hand_after_start;              // switched on while running
  bool manual;
  std::uint8_t reply;
  // One byte for each relay that switches, in relay order, then the final state twice. Inputs 1
  // and 2 driving relays 2 and 5 give 0x02, 0x12, then 0x12 and 0x12; with no switch only the two
  // closing bytes go out.
  Bytes relay_line;
  std::uint8_t relays_after;
};

void PrintTo(const TickCase& c, std::ostream* os) {
  *os << c.name;
}

class TickTest : public TesterTest, public ::testing::WithParamInterface<TickCase> {};

// The order of the setup carries the meaning: relays switched before the start are cleared by it,
// those switched after it survive into the tick. The relay line is emptied before the mode is set,
// so a byte sent by cbManualClick() itself would show up as a surplus.
TEST_P(TickTest, SendsEverySwitchThenTheStateTwice) {
  const TickCase& c = GetParam();
  OpenBothPorts();
  SwitchOnByHand(c.by_hand_before_start);
  for (auto [input, relay] : c.assignments) Assign(input, relay);
  tester_.bStartClick();
  SwitchOnByHand(c.by_hand_after_start);
  relay_line_.Received();
  view_.manual = c.manual;
  tester_.cbManualClick();
  Reply(c.reply);

  tester_.Timer1Timer();

  EXPECT_EQ(relay_line_.Received(), c.relay_line);
  EXPECT_EQ(tester_.State().RelayByte, c.relays_after);
  EXPECT_EQ(view_.RelayLampByte(), c.relays_after);
}

// In automatic mode an unassigned relay is switched off by the tick: with relay 7 on by hand
// (0x40), relay 3 comes on first, giving 0x44, and then 7 goes off, giving 0x04. In manual mode
// the same relay keeps its 0x40.
INSTANTIATE_TEST_SUITE_P(
    Cases, TickTest,
    ::testing::Values(
        TickCase{"NothingChanges", {{1, 1}}, 0, 0, true, 0x00, {0x00, 0x00}, 0x00},
        TickCase{
            "TwoRelaysChange", {{1, 2}, {2, 5}}, 0, 0, true, 0x03, {0x02, 0x12, 0x12, 0x12}, 0x12},
        TickCase{"EitherOfTwoInputs", {{1, 3}, {4, 3}}, 0, 0, true, 0x08, {0x04, 0x04, 0x04}, 0x04},
        TickCase{
            "InactiveInputsKeepRelayOff", {{1, 3}, {4, 3}}, 0, 0, true, 0xF6, {0x00, 0x00}, 0x00},
        TickCase{"HandSwitchedRelayIsLeftAlone", {{1, 3}}, 0, 0x40, true, 0x00, {0x40, 0x40}, 0x40},
        TickCase{"AutomaticSwitchesUnassignedOff",
                 {{1, 3}},
                 0,
                 0x40,
                 false,
                 0x01,
                 {0x44, 0x04, 0x04, 0x04},
                 0x04},
        TickCase{
            "StartClearsRelaysBeforeTheFirstTick", {}, 0x81, 0, true, 0x00, {0x00, 0x00}, 0x00}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PollingTest, ATickMakesOneCallPerLineAndDirection) {
  OpenBothPorts();
  Assign(1, 2);
  Assign(4, 5);
  tester_.bStartClick();
  relay_line_.Received();
  // Only the last byte counts: 0x09 is inputs 1 and 4, which drive relays 2 and 5.
  alarm_line_.Send({0x11, 0x22, 0x09});  // relays 2 and 5 both switch in this tick
  // The device has been called during the setup already, so the test compares differences rather
  // than totals.
  const int reads = device_.read_calls;
  const int writes = device_.write_calls;

  tester_.Timer1Timer();

  EXPECT_EQ(device_.read_calls - reads, 1);
  EXPECT_EQ(device_.write_calls - writes, 2) << "one poll, one write of the tick's relay bytes";
  EXPECT_EQ(relay_line_.Received(), (Bytes{0x02, 0x12, 0x12, 0x12}));
  EXPECT_EQ(tester_.State().AlarmByte, 0x09);
}

// Without an alarm port there is nothing to poll, but the tick still sends the relay state twice.
// The start has cleared both the alarm byte and hand-switched relay 1, so both bytes are zero.
TEST_F(PollingTest, RelayPortAloneEvaluatesTheClearedAlarmByte) {
  OpenRelayPort();
  Assign(2, 4);
  tester_.bbRelayClick(1);
  tester_.bStartClick();
  relay_line_.Received();
  tester_.Timer1Timer();
  EXPECT_EQ(relay_line_.Received(), (Bytes{0x00, 0x00}));
  EXPECT_EQ(view_.RelayLampByte(), 0);
}

// The failed write leaves its message first, and the exception follows. It leaves the tick before
// the relay step, so nothing reaches the relay line although that port still works.
TEST_F(PollingTest, UnpluggedAlarmLineEndsTheTickAfterTheWriteMessage) {
  OpenBothPorts();
  tester_.bStartClick();
  relay_line_.Received();
  alarm_line_.Unplug();

  EXPECT_THROW(tester_.Timer1Timer(), serial::PortError);
  EXPECT_EQ(view_.messages, std::vector<std::string>{serial::texts::WriteFailed(EIO)});
  EXPECT_EQ(relay_line_.Received(), Bytes{});
}

// Failures that come and go while the tester polls.
class PollingFailure : public TesterTest {
 protected:
  // The expectations below rest on input 1 driving relay 1: a reply of 0x01 gives one switching
  // byte and two state bytes, all 0x01.
  void SetUp() override { StartPolling(); }
};

// The reply is already waiting, so the tick can read it although its own poll never went out.
TEST_F(PollingFailure, FailedPollIsAMessageAndTheTickGoesOn) {
  device_.write_errors[kAlarm] = EAGAIN;
  Reply(0x01);

  tester_.Timer1Timer();

  EXPECT_EQ(view_.messages, std::vector<std::string>{serial::texts::WriteFailed(EAGAIN)});
  EXPECT_EQ(view_.AlarmLampByte(), 0x01);
  EXPECT_EQ(relay_line_.Received(), (Bytes{0x01, 0x01, 0x01}));
}

// The poll has been sent by the time the read fails, so it is the one byte seen on the alarm line.
// Lamps and relays keep their state until a later tick succeeds.
TEST_F(PollingFailure, ReadErrorEndsTheTickBeforeLampsOrRelays) {
  Reply(0x01);
  device_.reads[kAlarm].push_back({serial::SerialDevice::ReadStatus::kReadFailed, 0, 5});

  EXPECT_THROW(tester_.Timer1Timer(), serial::PortError);
  EXPECT_EQ(alarm_line_.Received(), Bytes{PollRequest});
  EXPECT_EQ(view_.AlarmLampByte(), 0) << "lamps changed by a failed tick";
  EXPECT_EQ(relay_line_.Received(), Bytes{}) << "relays sent by a failed tick";

  // The next tick starts afresh and shows what the module answered.
  Reply(0x01);
  // Both replies are 0x01, so the result is the same whether or not the first one was still
  // waiting after the failed read.
  tester_.Timer1Timer();
  EXPECT_EQ(view_.AlarmLampByte(), 0x01);
  EXPECT_EQ(relay_line_.Received(), (Bytes{0x01, 0x01, 0x01}));
}

// The new interval is passed on at once, with no port open and polling stopped.
TEST_F(PollingTest, IntervalChangeReachesTheTimer) {
  tester_.seIntervalChange(10);
  EXPECT_EQ(view_.poll_interval, 10);
}

}  // namespace
}  // namespace kovit::testing
