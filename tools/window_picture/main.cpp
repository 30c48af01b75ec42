// Renders the tester's window, as it looks at start-up, to a PNG file:
//   window-picture OUTPUT.png
// Runs without a display (offscreen) and lists no ports, so the picture is the same on
// every machine. Or says where a control sits in the window, from the window's geometry
// table, as "x y width height" (for scripts that click it):
//   window-picture --place NAME
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "appkit/application_setup.h"
#include "serial/port_list.h"
#include "serial/system_serial.h"
#include "ui/application.h"
#include "ui/tform1.h"
#include "ui/window_geometry.h"

int main(int argc, char* argv[]) {
  if (argc == 3 && std::strcmp(argv[1], "--place") == 0) {
    try {
      const QRect place = kovit::ui::PlaceOf(argv[2]).geometry;
      std::printf("%d %d %d %d\n", place.x(), place.y(), place.width(), place.height());
      return 0;
    } catch (const std::out_of_range&) {
      std::fprintf(stderr, "no control %s in the window\n", argv[2]);
      return 2;
    }
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  kovit::appkit::PrepareApplication();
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
