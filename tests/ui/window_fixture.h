#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "serial/port_list.h"
#include "tests/support/wait.h"
#include "ui/tform1.h"
#include "ui/widgets/circle_lamp.h"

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

  // Picks an item the way the operator does: open the list, move to the item, press Enter.
  void Choose(const QString& list_name, const QString& item) {
    auto* list = Control<QComboBox>(list_name);
    const int index = list->findText(item);
    ASSERT_GE(index, 0) << item.toStdString();
    list->showPopup();
    QAbstractItemView* view = list->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    view->setCurrentIndex(view->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
    WAIT_UNTIL(!view->isVisible());
  }
  void Click(const QString& name) { QTest::mouseClick(Control(name), Qt::LeftButton); }
  // A right-click as the platform delivers it, through the window.
  void RightClick(const QString& name) {
    QWidget* target = Control(name);
    const QPoint at = target->mapTo(window_.get(), target->rect().center());
    QTest::mouseClick(window_->windowHandle(), Qt::RightButton, {}, at);
  }
  // One tick of the poll timer, through the same guard the timer's ticks take.
  void Tick() { QMetaObject::invokeMethod(window_.get(), "Timer1Timer"); }
  QColor Lamp(const QString& name) { return Control<ui::CircleLamp>(name)->Colour(); }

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
