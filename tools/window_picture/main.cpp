// Renders the tester's window, as it looks at start-up, to a PNG file:
//   window-picture OUTPUT.png
// Runs without a display (offscreen) and lists no ports, so the picture is the same on
// every machine.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "serial/port_list.h"
#include "serial/system_serial.h"
#include "ui/application.h"
#include "ui/tform1.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  kovit::ui::PrepareApplication();
  QApplication application(argc, argv);
  kovit::ui::ConfigureApplication(application);

  const auto device = kovit::serial::MakeSystemSerialDevice();
  kovit::serial::FixedPortList no_ports({});
  kovit::ui::TForm1 window(*device, no_ports);
  window.show();
  application.processEvents();
  if (!window.grab().save(argv[1])) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
