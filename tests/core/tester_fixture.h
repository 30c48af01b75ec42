#pragma once

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "serial/port_error.h"
#include "tests/support/scripted_device.h"
#include "tests/support/tester_rig.h"

namespace kovit::testing {

using Bytes = std::vector<std::uint8_t>;

// The handles the scripted device gives the two modules' ports.
inline constexpr serial::PortHandle kAlarm = 3;
inline constexpr serial::PortHandle kRelay = 4;

// The tester over two scripted lines: the test plays both modules at their far ends, and
// every byte and failure happens at once and in order, with no clock involved.
class TesterTest : public ::testing::Test {
 protected:
  void OpenAlarmPort() {
    tester_.cbAlarmsPortChange(alarm_line_.Path());
    ASSERT_EQ(tester_.AlarmsPortHandle(), kAlarm);
  }
  // Opens the relay port and takes the all-off byte that comes with it.
  void OpenRelayPort() {
    tester_.cbRelaysPortChange(relay_line_.Path());
    ASSERT_EQ(tester_.RelaysPortHandle(), kRelay);
    ASSERT_EQ(relay_line_.Received(), Bytes{0x00});
  }
  void OpenBothPorts() {
    OpenAlarmPort();
    OpenRelayPort();
  }
  // Both ports chosen, input 1 on relay 1, running, nothing sent yet.
  void StartPolling() {
    OpenBothPorts();
    Assign(1, 1);
    tester_.bStartClick();
    relay_line_.Received();
  }
  void Assign(int input, int relay) {
    view_.selectors[input] = relay;
    tester_.cbARChange(input);
  }
  // Leaves every relay on the given byte, switched by hand with the relay port open or not.
  void SwitchOnByHand(std::uint8_t relays) {
    for (int relay = 1; relay <= 8; ++relay) {
      if (relays & (1u << (relay - 1))) tester_.bbRelayClick(relay);
    }
    relay_line_.Received();
  }
  // The alarm module has answered before the tick reads.
  void Reply(std::uint8_t inputs) { alarm_line_.Send({inputs}); }
  // Runs a tick as the window does: an error that ends it is what the error box shows.
  std::optional<std::string> TickError() {
    try {
      tester_.Timer1Timer();
    } catch (const serial::PortError& error) {
      return error.what();
    }
    return std::nullopt;
  }

  TesterRig<ScriptedDevice> rig_{{"alarm", "relay"}};
  ScriptedDevice& device_ = rig_.device;
  FakeView& view_ = rig_.view;
  core::Tester& tester_ = rig_.tester;
  ScriptedLine alarm_line_{device_, "alarm", kAlarm};
  ScriptedLine relay_line_{device_, "relay", kRelay};
};

}  // namespace kovit::testing
