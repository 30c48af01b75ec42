#pragma once

#include <memory>

#include "serial/port_list.h"
#include "serial/posix_serial_device.h"
#include "tools/simulator/module_simulator.h"
#include "tools/simulator/simulator_window.h"
#include "ui/tform1.h"

namespace kovit::simulator {

// A bench without hardware: the real tester window, whose port lists offer the
// simulator's two lines, and the simulator window beside it. The demo is the tester's:
// closing its window ends the demo, closing the simulator's leaves the tester running.
class Demo {
 public:
  Demo();
  // Side by side, the pair centred on the screen.
  void Show();

  ui::TForm1& Tester() { return tester_; }
  SimulatorWindow& Modules() { return modules_; }

 private:
  ModuleSimulator simulator_;
  serial::PosixSerialDevice device_;
  serial::FixedPortList ports_;
  ui::TForm1 tester_;
  SimulatorWindow modules_;
};

}  // namespace kovit::simulator
