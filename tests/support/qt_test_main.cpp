// Runs GoogleTest inside a QApplication on the offscreen platform: the real widgets,
// no display needed.
#include <QApplication>

#include <gtest/gtest.h>

#include "appkit/application_setup.h"
#include "ui/application.h"

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  kovit::appkit::PrepareApplication();
  QApplication application(argc, argv);
  kovit::ui::ConfigureApplication(application);
  return RUN_ALL_TESTS();
}
