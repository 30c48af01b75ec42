// A bench without hardware: the real tester window, whose port lists offer the
// simulator's two lines, and the simulator window beside it.
#include <QApplication>
#include <QScreen>
#include <algorithm>

#include "serial/port_list.h"
#include "serial/posix_serial_device.h"
#include "tools/simulator/module_simulator.h"
#include "tools/simulator/simulator_window.h"
#include "ui/application.h"
#include "ui/tform1.h"

int main(int argc, char* argv[]) {
  kovit::ui::PrepareApplication();
  QApplication application(argc, argv);
  kovit::ui::ConfigureApplication(application);

  kovit::simulator::ModuleSimulator simulator;
  kovit::serial::PosixSerialDevice device;
  kovit::serial::FixedPortList ports({simulator.AlarmPath(), simulator.RelayPath()});

  kovit::ui::TForm1 tester(device, ports);
  kovit::simulator::SimulatorWindow modules(simulator);
  // Side by side, the pair centred on the screen.
  tester.show();
  modules.show();
  if (const QScreen* screen = tester.screen()) {
    const QRect free = screen->availableGeometry();
    const int width = tester.frameGeometry().width() + 8 + modules.frameGeometry().width();
    const int left = free.left() + std::max(0, (free.width() - width) / 2);
    const int top = free.top() + std::max(0, (free.height() - tester.frameGeometry().height()) / 2);
    tester.move(left, top);
    modules.move(left + tester.frameGeometry().width() + 8, top);
  }
  return application.exec();
}
