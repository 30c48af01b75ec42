/*
 * Checks what choosing a port does to the handles, the status texts, the relay byte and the lamps,
 * over scripted lines that record each byte sent. A choice closes the old port before it tries the
 * new one, and a relay choice also clears the relay state, whether or not the new port opens.
 * Tests therefore empty the relay line first when they count bytes.
 */
#include <cerrno>

#include <gtest/gtest.h>

#include "core/texts.h"
#include "serial/failure_texts.h"
#include "tests/core/tester_fixture.h"

namespace kovit::testing {
namespace {

using core::Lamp;

class PortSelectionTest : public TesterTest {};

TEST_F(PortSelectionTest, RefreshFillsBothListsAndLeavesPortsOpen) {
  OpenBothPorts();
  tester_.bRefreshportsClick();
  EXPECT_EQ(view_.port_list, (std::vector<std::string>{alarm_line_.Path(), relay_line_.Path()}));
  EXPECT_EQ(view_.alarm_status, core::kPortOpen);
  tester_.bbRelayClick(1);
  EXPECT_EQ(relay_line_.Received(), Bytes{0x01});
}

TEST_F(PortSelectionTest, ChoosingTheRelayPortSendsAllOffAndGreysTheLamps) {
  OpenBothPorts();
  EXPECT_EQ(view_.relay_status, core::kPortOpen);
  // Input 1 drives relay 2, which is bit 1 of the relay byte: the reply 0x01 becomes 0x02 on the
  // relay line.
  Assign(1, 2);
  tester_.bStartClick();
  Reply(0x01);
  tester_.Timer1Timer();
  relay_line_.Received();
  ASSERT_EQ(view_.relay_lamps[2], Lamp::kRed);

  tester_.cbRelaysPortChange(relay_line_.Path());  // again, while running

  EXPECT_EQ(relay_line_.Received(), Bytes{0x00});
  EXPECT_EQ(tester_.State().RelayByte, 0);
  EXPECT_EQ(view_.RelayLampByte(), 0) << "lamps must agree with the cleared relay byte";

  // The locked relay follows its still-active input within one tick.
  Reply(0x01);
  tester_.Timer1Timer();
  EXPECT_EQ(relay_line_.Received(), (Bytes{0x02, 0x02, 0x02}));
  EXPECT_EQ(view_.RelayLampByte(), 0x02);
}

TEST_F(PortSelectionTest, FailedOpenIsAMessageAndStillClearsTheRelays) {
  OpenRelayPort();
  // Relays 1 and 2 are on, so there is a state to clear when the open fails.
  SwitchOnByHand(0x03);

  tester_.cbRelaysPortChange("/dev/kovit-no-such-port");

  EXPECT_EQ(view_.messages,
            std::vector<std::string>{serial::texts::OpenFailed("/dev/kovit-no-such-port", ENOENT)});
  EXPECT_EQ(tester_.RelaysPortHandle(), serial::kInvalidPortHandle);
  EXPECT_EQ(view_.relay_status, core::kPortClosed);
  EXPECT_EQ(tester_.State().RelayByte, 0);
  EXPECT_EQ(view_.RelayLampByte(), 0);
  EXPECT_EQ(relay_line_.Received(), Bytes{}) << "the old port was closed before anything was sent";
}

TEST_F(PortSelectionTest, SamePortForBothModulesFailsForTheSecond) {
  OpenAlarmPort();
  tester_.cbRelaysPortChange(alarm_line_.Path());
  EXPECT_EQ(view_.messages,
            std::vector<std::string>{serial::texts::OpenFailed(alarm_line_.Path(), EBUSY)});
  EXPECT_EQ(view_.alarm_status, core::kPortOpen);
  EXPECT_EQ(view_.relay_status, core::kPortClosed);
  // The all-off byte of a relay choice must not end up on the line the alarm module already uses.
  EXPECT_EQ(alarm_line_.Received(), Bytes{}) << "nothing may reach the alarm module";
}

TEST_F(PortSelectionTest, ChoosingAgainClosesAndReopensTheSamePort) {
  OpenAlarmPort();
  const auto first = tester_.AlarmsPortHandle();
  tester_.cbAlarmsPortChange(alarm_line_.Path());
  // A port that is still open refuses a second opening with EBUSY, so an empty list shows that the
  // close came first.
  EXPECT_EQ(view_.messages, std::vector<std::string>{});
  EXPECT_EQ(view_.alarm_status, core::kPortOpen);
  EXPECT_EQ(tester_.AlarmsPortHandle(), first) << "the old descriptor was not closed first";
}

}  // namespace
}  // namespace kovit::testing
