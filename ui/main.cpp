// Program entry: the window over the system's serial ports, until the window closes.
#include <QApplication>

#include "serial/port_list.h"
#include "serial/posix_serial_device.h"
#include "ui/application.h"
#include "ui/tform1.h"

int main(int argc, char* argv[]) {
  kovit::ui::PrepareApplication();
  QApplication application(argc, argv);
  kovit::ui::ConfigureApplication(application);

  kovit::serial::PosixSerialDevice device;
  kovit::serial::SysfsPortList ports;
  kovit::ui::TForm1 Form1(device, ports);
  kovit::ui::ShowCentred(Form1);
  return application.exec();
}
