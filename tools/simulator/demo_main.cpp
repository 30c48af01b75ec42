// kovit-demo: the tester beside a simulator of both modules, until the tester's window
// closes.
#include <QApplication>

#include "tools/simulator/demo.h"
#include "ui/application.h"

int main(int argc, char* argv[]) {
  kovit::ui::PrepareApplication();
  QApplication application(argc, argv);
  kovit::ui::ConfigureApplication(application);
  kovit::simulator::Demo demo;
  demo.Show();
  return application.exec();
}
