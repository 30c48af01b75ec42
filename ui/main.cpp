// Program entry: the window over the system's serial ports (and any named with --port),
// until the window closes.
#include <QApplication>
#include <cstdio>

#include "appkit/application_setup.h"
#include "serial/system_serial.h"
#include "ui/application.h"
#include "ui/command_line.h"
#include "ui/tform1.h"

int main(int argc, char* argv[]) {
  // The parser's messages and the version line read the name and version set here, so this comes
  // before parsing.
  kovit::ui::NameApplication();
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const auto command_line = kovit::ui::ParseTesterCommandLine(arguments);
  if (!command_line.run) return command_line.exit_status;
  // Must precede QApplication, whose constructor aborts the process when it cannot open a display;
  // this way the user gets a message and status 2.
  if (const auto missing = kovit::appkit::MissingDisplay()) {
    std::fprintf(stderr, "kovit-tester: %s\n", qPrintable(*missing));
    return 2;
  }

  kovit::appkit::PrepareApplication();
  QApplication application(argc, argv);
  kovit::ui::ConfigureApplication(application);

  const auto device = kovit::serial::MakeSystemSerialDevice();
  const auto system_ports = kovit::serial::MakeSystemPortList();
  kovit::serial::PortListWithExtras ports(*system_ports, command_line.run->extra_ports);
  // Locals are destroyed in reverse order, so the window goes before the port list and device it
  // was given.
  kovit::ui::TForm1 Form1(*device, ports);
  kovit::ui::ShowCentred(Form1);
  return application.exec();
}
