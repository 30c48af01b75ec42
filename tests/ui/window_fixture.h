#pragma once

#include <QApplication>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "serial/port_list.h"
#include "serial/posix_serial_device.h"
#include "ui/tform1.h"

namespace kovit::testing {

// The real window over a chosen device and port list, shown offscreen.
class WindowTest : public ::testing::Test {
 protected:
  void Open(serial::SerialDevice& device, std::vector<std::string> ports) {
    ports_ = std::make_unique<serial::FixedPortList>(std::move(ports));
    window_ = std::make_unique<ui::TForm1>(device, *ports_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  template <typename Widget = QWidget>
  Widget* Control(const QString& name) {
    auto* widget = window_->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
  }

  void TearDown() override {
    // The program never closes its ports; the tests do, so that ptys can be reused.
    if (!window_) return;
    auto& tester = window_->TesterLogic();
    for (auto handle : {tester.AlarmsPortHandle(), tester.RelaysPortHandle()}) {
      if (handle != serial::kInvalidPortHandle && device_in_use_) device_in_use_->Close(handle);
    }
  }

  serial::SerialDevice* device_in_use_ = nullptr;
  std::unique_ptr<serial::PortList> ports_;
  std::unique_ptr<ui::TForm1> window_;
};

}  // namespace kovit::testing
