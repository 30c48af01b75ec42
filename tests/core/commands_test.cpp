/*
 * Drives the tester's click handlers directly and checks three things after each: the bytes that
 * reached the relay line, the tester's State(), and what the view shows. bStartClick() both starts
 * and stops, so a test's position in that toggle matters. Relays and inputs are numbered from 1,
 * while in every byte number n is bit n - 1. The later tests follow which relay buttons are locked
 * as assignments and the manual mode change.
 */
#include <gtest/gtest.h>

#include "core/texts.h"
#include "tests/core/tester_fixture.h"

namespace kovit::testing {
namespace {

using core::Lamp;

class CommandsTest : public TesterTest {
 protected:
  // Relay buttons as a byte: bit set = enabled.
  std::uint8_t EnabledButtons() const {
    // Relay 1 lands in bit 0 and relay 8 in bit 7, so 0xEF means that only relay 5 is locked.
    std::uint8_t byte = 0;
    for (int relay = 1; relay <= 8; ++relay) {
      if (view_.relay_buttons[relay]) byte |= static_cast<std::uint8_t>(1u << (relay - 1));
    }
    return byte;
  }
};

// 0x05 is relays 1 and 3. Switching relay 1 off leaves 0x04, switching relay 3 off leaves 0x00,
// and the closing clear sends 0x00 once more.
TEST_F(CommandsTest, StartSwitchesRelaysOffOneByOneThenClears) {
  OpenRelayPort();
  SwitchOnByHand(0x05);
  ASSERT_EQ(tester_.State().RelayByte, 0x05);

  tester_.bStartClick();

  EXPECT_EQ(relay_line_.Received(), (Bytes{0x04, 0x00, 0x00}));
  EXPECT_EQ(tester_.State().RelayByte, 0);
  EXPECT_EQ(tester_.State().AlarmByte, 0);
  EXPECT_EQ(tester_.State().Running, 1);
  EXPECT_EQ(view_.RelayLampByte(), 0);
  EXPECT_EQ(view_.start_caption, core::kStopCaption);
  for (int input = 1; input <= 8; ++input) EXPECT_FALSE(view_.selectors_enabled[input]);
}

TEST_F(CommandsTest, StartWithoutRelayPortClearsLampsAndSendsNothing) {
  SwitchOnByHand(0x05);
  tester_.bStartClick();
  EXPECT_EQ(view_.RelayLampByte(), 0);
  EXPECT_EQ(tester_.State().RelayByte, 0);
  EXPECT_TRUE(view_.messages.empty());
}

// The tick turns input 1 into relay 2, byte 0x02. Both lines are then emptied, so that whatever is
// received afterwards can only come from the stop.
TEST_F(CommandsTest, StopSendsNothingAndLeavesRelaysAndLamps) {
  OpenBothPorts();
  Assign(1, 2);
  tester_.bStartClick();
  Reply(0x01);
  tester_.Timer1Timer();
  alarm_line_.Received();
  relay_line_.Received();

  tester_.bStartClick();

  EXPECT_EQ(relay_line_.Received(), Bytes{});
  EXPECT_EQ(tester_.State().Running, 0);
  EXPECT_EQ(tester_.State().RelayByte, 0x02);
  EXPECT_EQ(view_.RelayLampByte(), 0x02);
  EXPECT_EQ(view_.AlarmLampByte(), 0x01);
  EXPECT_EQ(view_.start_caption, core::kStartCaption);
  for (int input = 1; input <= 8; ++input) EXPECT_TRUE(view_.selectors_enabled[input]);
}

// Each click inverts one relay and sends the whole byte: 4 on gives 0x08, 6 on gives 0x28, and 4
// off again leaves 0x20.
TEST_F(CommandsTest, SwitchGoesByTheLampAndSendsAtOnce) {
  tester_.bbRelayClick(4);  // no relay port: lamp and bit only, silently
  EXPECT_EQ(view_.relay_lamps[4], Lamp::kRed);
  EXPECT_EQ(tester_.State().RelayByte, 0x08);
  EXPECT_TRUE(view_.messages.empty());

  OpenRelayPort();  // clears the bit, and the lamp with it
  tester_.bbRelayClick(4);
  tester_.bbRelayClick(6);
  tester_.bbRelayClick(4);
  EXPECT_EQ(relay_line_.Received(), (Bytes{0x08, 0x28, 0x20}));
  EXPECT_EQ(view_.RelayLampByte(), 0x20);
}

// The lock is only the button's state in the view. bbRelayClick() does not check it, so a call
// from code still switches relay 3 and sends 0x04.
TEST_F(CommandsTest, LockedButtonIsStillSwitchedByTheProgram) {
  OpenRelayPort();
  Assign(1, 3);
  ASSERT_FALSE(view_.relay_buttons[3]);
  tester_.bbRelayClick(3);
  EXPECT_EQ(relay_line_.Received(), Bytes{0x04});
}

struct LockCase {
  const char* name;
  bool manual;
  std::vector<std::pair<int, int>> assignments;  // input -> relay
  std::uint8_t enabled;                          // bit set = button enabled
};

// GoogleTest finds this by the type's namespace and prints the case's name in a failure instead of
// its raw bytes.
void PrintTo(const LockCase& c, std::ostream* os) {
  *os << c.name;
}

class LockTest : public CommandsTest, public ::testing::WithParamInterface<LockCase> {};

// The mode is set in the view first because cbManualClick() takes it from there. With relay 5
// assigned, its bit 0x10 drops out of 0xFF and leaves 0xEF; two inputs naming the same relay clear
// its bit just once.
TEST_P(LockTest, ButtonsFollowModeAndAssignments) {
  const LockCase& c = GetParam();
  view_.manual = c.manual;
  tester_.cbManualClick();
  for (auto [input, relay] : c.assignments) Assign(input, relay);
  tester_.ApplyRelayLocks();
  EXPECT_EQ(EnabledButtons(), c.enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LockTest,
    ::testing::Values(LockCase{"ManualNoAssignments", true, {}, 0xFF},
                      LockCase{"ManualOneAssignment", true, {{2, 5}}, 0xEF},
                      LockCase{"TwoInputsOneRelay", true, {{1, 3}, {4, 3}}, 0xFB},
                      LockCase{"EveryRelayAssigned",
                               true,
                               {{1, 8}, {2, 7}, {3, 6}, {4, 5}, {5, 4}, {6, 3}, {7, 2}, {8, 1}},
                               0x00},
                      LockCase{"AutomaticLocksAll", false, {}, 0x00},
                      LockCase{"AutomaticIgnoresAssignments", false, {{2, 5}}, 0x00}),
    [](const auto& info) { return std::string(info.param.name); });

// A relay stays locked as long as any input names it. After input 2 moves to relay 6, both 5 and 6
// are locked (0xCF); removing input 7's choice frees 5 and leaves 0xDF.
TEST_F(CommandsTest, ReassigningAndRemovingUnlocksWhatNoInputNames) {
  Assign(2, 5);
  Assign(7, 5);
  EXPECT_EQ(EnabledButtons(), 0xEF);

  Assign(2, 6);  // input 7 still names relay 5
  EXPECT_EQ(EnabledButtons(), 0xCF);

  tester_.cbARContextPopup(7);
  EXPECT_FALSE(view_.selectors[7].has_value());
  EXPECT_EQ(EnabledButtons(), 0xDF);

  view_.relay_buttons[1] = false;  // a stale lock is mended by the next right-click
  tester_.cbARContextPopup(3);     // no selection there
  EXPECT_EQ(EnabledButtons(), 0xDF);
}

TEST_F(CommandsTest, SteadyLocksLeaveTheButtonsAlone) {
  OpenBothPorts();
  Assign(1, 3);
  Assign(2, 3);
  tester_.bStartClick();
  // Reset after the setup, whose lock changes are legitimate. The final button states alone would
  // not reveal a button unlocked and locked again within one tick.
  view_.button_state_changes = 0;
  for (int tick = 0; tick < 3; ++tick) tester_.Timer1Timer();
  EXPECT_EQ(view_.button_state_changes, 0) << "locked buttons flicker on every tick";
  EXPECT_EQ(EnabledButtons(), 0xFB);
}

// Assignments changed in automatic mode show no effect until manual mode returns. By then input 1
// has given up relay 2 and input 3 has taken relay 4, so only relay 4 is locked: 0xF7.
TEST_F(CommandsTest, ManualModeTogglesBetweenAllLockedAndAssignedLocked) {
  Assign(1, 2);
  view_.manual = false;
  tester_.cbManualClick();
  EXPECT_EQ(EnabledButtons(), 0x00);
  tester_.cbARContextPopup(1);
  Assign(3, 4);
  EXPECT_EQ(EnabledButtons(), 0x00) << "automatic mode must keep every relay locked";

  view_.manual = true;
  tester_.cbManualClick();
  EXPECT_EQ(EnabledButtons(), 0xF7);
}

}  // namespace
}  // namespace kovit::testing
