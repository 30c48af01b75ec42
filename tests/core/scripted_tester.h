#pragma once

#include <gtest/gtest.h>

#include "core/tester.h"
#include "serial/port_error.h"
#include "tests/support/fake_view.h"
#include "tests/support/scripted_device.h"

namespace kovit::testing {

using Bytes = std::vector<std::uint8_t>;

// The handles the scripted device gives the two modules' ports.
inline constexpr serial::PortHandle kAlarm = 3;
inline constexpr serial::PortHandle kRelay = 4;

// The tester over a device whose every byte and failure the test decides: both ports
// chosen, input 1 on relay 1, running, nothing sent yet.
class ScriptedTester : public ::testing::Test {
 protected:
  ScriptedTester() {
    device_.opens = {{"alarm", {kAlarm, 0}}, {"relay", {kRelay, 0}}};
    tester_.StartUp();
    tester_.cbAlarmsPortChange("alarm");
    tester_.cbRelaysPortChange("relay");
    view_.selectors[1] = 1;
    tester_.bStartClick();
    device_.written.clear();
  }
  void Reply(std::uint8_t byte) {
    device_.reads[kAlarm].push_back({serial::SerialDevice::ReadStatus::kRead, byte, 0});
  }
  // Runs a tick as the window does: an error that ends it is what the error box shows.
  std::optional<std::string> TickError() {
    try {
      tester_.Timer1Timer();
    } catch (const serial::PortError& error) {
      return error.what();
    }
    return std::nullopt;
  }

  ScriptedDevice device_;
  FakeView view_;
  serial::FixedPortList ports_{{}};
  core::Tester tester_{view_, device_, ports_};
};

}  // namespace kovit::testing
