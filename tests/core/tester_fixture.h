#pragma once

#include <gtest/gtest.h>

#include "core/tester.h"
#include "serial/posix_serial_device.h"
#include "tests/support/fake_view.h"
#include "tests/support/pty_pair.h"

namespace kovit::testing {

using Bytes = std::vector<std::uint8_t>;

// The tester on two real pseudo-terminals: the test plays both modules on the far side.
class TesterOnPtys : public ::testing::Test {
 protected:
  TesterOnPtys() { tester_.StartUp(); }
  // The program never closes its ports; the tests do.
  ~TesterOnPtys() override {
    for (auto handle : {tester_.AlarmsPortHandle(), tester_.RelaysPortHandle()}) {
      if (handle != serial::kInvalidPortHandle) device_.Close(handle);
    }
  }

  void OpenAlarmPort() {
    tester_.cbAlarmsPortChange(alarm_line_.Path());
    ASSERT_NE(tester_.AlarmsPortHandle(), serial::kInvalidPortHandle);
  }
  // Opens the relay port and swallows the all-off byte that comes with it.
  void OpenRelayPort() {
    tester_.cbRelaysPortChange(relay_line_.Path());
    ASSERT_NE(tester_.RelaysPortHandle(), serial::kInvalidPortHandle);
    ASSERT_EQ(relay_line_.ReceiveCount(1), Bytes{0x00});
  }
  void OpenBothPorts() {
    OpenAlarmPort();
    OpenRelayPort();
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

  PtyPair alarm_line_;
  PtyPair relay_line_;
  FakeView view_;
  serial::PosixSerialDevice device_;
  serial::FixedPortList ports_{{alarm_line_.Path(), relay_line_.Path()}};
  core::Tester tester_{view_, device_, ports_};
};

}  // namespace kovit::testing
