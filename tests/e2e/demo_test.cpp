// The demo as an operator ends it, in the application's own event loop.
#include <cerrno>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "tests/support/wait.h"
#include "tools/simulator/demo.h"

namespace kovit::testing {
namespace {

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo_.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&demo_.Tester()));
  }
  // Runs the application's event loop with `action` as its first event; returns how it
  // ended, or -1 when it went on past the deadline.
  int RunLoopAfter(const std::function<void()>& action) {
    QTimer::singleShot(0, &demo_.Tester(), action);
    QTimer give_up;
    give_up.setSingleShot(true);
    QObject::connect(&give_up, &QTimer::timeout, [] { QApplication::exit(-1); });
    give_up.start(kWaitMs);
    return QApplication::exec();
  }
  simulator::Demo demo_;
};

TEST_F(DemoTest, EndsWhenTheTesterWindowClosesThoughTheSimulatorsIsOpen) {
  const int ended = RunLoopAfter([this] {
    QTest::mouseClick(demo_.Tester().findChild<QPushButton*>("Button2"), Qt::LeftButton);
  });
  EXPECT_EQ(ended, 0) << "the demo went on without its tester window";
}

TEST_F(DemoTest, GoesOnWhenTheSimulatorsWindowCloses) {
  const int ended = RunLoopAfter([this] {
    demo_.Modules().close();
    // Still running a moment later: the test ends the loop itself, with its own code.
    QTimer::singleShot(200, [] { QApplication::exit(7); });
  });
  EXPECT_EQ(ended, 7) << "closing the simulator's window ended the demo";
  EXPECT_TRUE(demo_.Tester().isVisible());
}

// The simulator window's cable switch, as the operator rehearses a lost adapter with it.
TEST(SimulatorWindowCable, PullsTheLineAndPlugsItBackInUnderTheSameName) {
  simulator::ModuleSimulator simulator;
  simulator::SimulatorWindow window(simulator);
  window.show();
  auto* pull = window.findChild<QPushButton*>("pullRelayCable");
  ASSERT_NE(pull, nullptr);
  ASSERT_TRUE(pull->isEnabled());
  serial::PosixSerialDevice device;

  QTest::mouseClick(pull, Qt::LeftButton);
  EXPECT_EQ(device.Open(simulator.RelayPath()).error, ENOENT);
  EXPECT_EQ(pull->text(), "Plug cable in");

  QTest::mouseClick(pull, Qt::LeftButton);
  const auto opened = device.Open(simulator.RelayPath());
  ASSERT_NE(opened.handle, serial::kInvalidPortHandle) << "error " << opened.error;
  device.Close(opened.handle);
  EXPECT_EQ(pull->text(), "Pull cable");
}

}  // namespace
}  // namespace kovit::testing
