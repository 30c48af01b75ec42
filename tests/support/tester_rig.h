#pragma once

#include <string>
#include <vector>

#include "core/tester.h"
#include "serial/port_list.h"
#include "tests/support/fake_view.h"

namespace kovit::testing {

// The tester's logic over a device of the test's choice, with the window's controls as
// plain values, started up as the window starts it. The program never closes its ports;
// the rig does, so that the ports can be used again.
template <typename Device>
struct TesterRig {
  explicit TesterRig(std::vector<std::string> port_names = {}) : ports(std::move(port_names)) {}
  ~TesterRig() {
    for (auto handle : {tester.AlarmsPortHandle(), tester.RelaysPortHandle()}) {
      if (handle != serial::kInvalidPortHandle) device.Close(handle);
    }
  }
  TesterRig(const TesterRig&) = delete;
  TesterRig& operator=(const TesterRig&) = delete;

  Device device;
  FakeView view;
  serial::FixedPortList ports;
  core::Tester tester{view, device, ports};
};

}  // namespace kovit::testing
