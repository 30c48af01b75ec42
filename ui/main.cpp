// Program entry: the window over the system's serial ports, until the window closes.
#include <QApplication>

#include "serial/system_serial.h"
#include "ui/application.h"
#include "ui/tform1.h"

int main(int argc, char* argv[]) {
  kovit::ui::PrepareApplication();
  QApplication application(argc, argv);
  kovit::ui::ConfigureApplication(application);

  const auto device = kovit::serial::MakeSystemSerialDevice();
  const auto ports = kovit::serial::MakeSystemPortList();
  kovit::ui::TForm1 Form1(*device, *ports);
  kovit::ui::ShowCentred(Form1);
  return application.exec();
}
