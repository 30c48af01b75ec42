#pragma once

// The station's window on the jig simulator's pseudo-terminals, opened on a set-up of the
// test's own, with the keyboard and a scanner that types a serial number and Enter.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "apps/station/elided_lines.h"
#include "apps/station/run_worker.h"
#include "apps/station/station_window.h"
#include "serial/port_list.h"
#include "serial/posix_serial_device.h"
#include "tests/support/wait.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::station {

class Station : public ::testing::Test {
 protected:
  void Open(const simulator::JigSettings& jig = {}, const char* known_good = "",
            const std::function<void(QSettings&)>& more = {}) {
    simulator_.PlaceOnJig(jig);
    settings_ = std::make_unique<QSettings>(folder_.filePath("station.ini"), QSettings::IniFormat);
    settings_->setValue("ports/alarm", QString::fromStdString(simulator_.AlarmPath()));
    settings_->setValue("ports/relay", QString::fromStdString(simulator_.RelayPath()));
    settings_->setValue("station/name", "line-1");
    settings_->setValue("station/operator", "Оператор");
    settings_->setValue("records/folder", folder_.filePath("records"));
    settings_->setValue("records/store", folder_.filePath("store/results.sqlite"));
    settings_->setValue("jig/known_good", known_good);
    settings_->setValue("jig/known_good_serial", "GOLDEN-1");
    // Wide limits: the machine is shared and busy. (tools/loaded-good-pairs.sh runs a good
    // pair at the shipped limits instead, to show that a busy machine fails no good unit.)
    if (qEnvironmentVariableIsEmpty("KOVIT_TEST_SHIPPED_LIMITS")) {
      settings_->setValue("test/settle_limit_ms", 200);
      settings_->setValue("test/step_limit_ms", 600);
      // A reply the busy machine holds back is no ERROR either.
      settings_->setValue("test/reply_timeout_ms", 250);
    }
    if (more) more(*settings_);
    window_ = std::make_unique<StationWindow>(device_, ports_, *settings_, nullptr, finish_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  template <typename Widget = QWidget>
  Widget* Control(const char* name) {
    auto* widget = window_->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QString Text(const char* name) { return Control<QLabel>(name)->text(); }

  // What a scanner does: the number, then Enter, into whatever has the focus.
  void Scan(const QString& serial) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, Control("serial")) << "the serial entry does not have the focus";
    QTest::keyClicks(focus, serial);
    QTest::keyClick(focus, Qt::Key_Return);
  }

  void RunPair(const QString& alarm, const QString& relay) {
    const int before = window_->RunsFinished();
    Scan(alarm);
    Scan(relay);
    WAIT_UNTIL(window_->RunsFinished() == before + 1);
  }

  // Every text shown fits its label, every button's its button.
  void ExpectEveryTextToFit() {
    // The layout takes the new texts in through posted events.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (QLabel* label : window_->findChildren<QLabel*>()) {
      if (label->text().isEmpty() || !label->isVisible()) continue;
      SCOPED_TRACE(label->objectName().toStdString() + ": " + label->text().toStdString());
      const QRect room = label->contentsRect();
      if (dynamic_cast<ElidedLines*>(label)) {
        // Each line drawn whole or cut in its middle: the lines must be high enough.
        EXPECT_LE((label->text().count('\n') + 1) * label->fontMetrics().lineSpacing(),
                  room.height());
        continue;
      }
      const QRect needed = label->fontMetrics().boundingRect(
          room, static_cast<int>(label->alignment()) | Qt::TextWordWrap, label->text());
      EXPECT_LE(needed.width(), room.width());
      EXPECT_LE(needed.height(), room.height());
    }
    for (QPushButton* button : window_->findChildren<QPushButton*>()) {
      if (!button->isVisible()) continue;  // laid out, and drawn, only once it shows
      EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 8)
          << button->objectName().toStdString();
    }
  }

  QTemporaryDir folder_;
  simulator::ModuleSimulator simulator_;
  serial::PosixSerialDevice device_;
  serial::FixedPortList ports_{{}};
  std::unique_ptr<QSettings> settings_;
  RunWorker::Finish finish_ = finish::FinishRun;
  std::unique_ptr<StationWindow> window_;
};

}  // namespace kovit::station
