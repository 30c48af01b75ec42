// Pulling a module's cable while the tester runs, and plugging it back in.
#include <sys/resource.h>

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "core/texts.h"
#include "tests/support/modal_box_watcher.h"
#include "tests/ui/window_fixture.h"
#include "tools/simulator/module_simulator.h"
#include "ui/lamp_colours.h"

namespace kovit::testing {
namespace {

using simulator::Line;
using simulator::ModuleSimulator;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class Unplug : public WindowTest {
 protected:
  void SetUp() override {
    device_in_use_ = &device_;
    Open(device_, {simulator_.AlarmPath(), simulator_.RelayPath()});
    Choose("cbAlarmsPort", QString::fromStdString(simulator_.AlarmPath()));
    Choose("cbRelaysPort", QString::fromStdString(simulator_.RelayPath()));
    Choose("cbAR1", "1");
    Control<QSpinBox>("seInterval")->setValue(10);
    Click("bStart");
    simulator_.SetInputs(0x01);
    QTRY_COMPARE(simulator_.Relays(), 0x01);
  }

  // Presses Stop in a gap between two boxes, as the operator does; true once stopped.
  bool StopBetweenBoxes() {
    if (QApplication::activeModalWidget() == nullptr &&
        Control<QPushButton>("bStart")->text() == core::kStopCaption) {
      Click("bStart");
    }
    return Control<QPushButton>("bStart")->text() == core::kStartCaption;
  }

  ModuleSimulator simulator_;
  serial::PosixSerialDevice device_;
};

TEST_F(Unplug, AlarmCableReportsEachTickWithoutStackingOrSpinningAndRecovers) {
  ModalBoxWatcher watcher(/*hold_ms=*/30);
  simulator_.Unplug(Line::kAlarm);
  const double cpu_before = ProcessCpuSeconds();
  QTest::qWait(600);
  const double cpu_seconds = ProcessCpuSeconds() - cpu_before;

  ASSERT_GE(watcher.Boxes().size(), 4u);
  EXPECT_EQ(watcher.MostOpenAtOnce(), 1) << "boxes stacked up";
  // Each tick: the failed poll's message, then the read error that ends the tick (the
  // first tick may already find the line gone before its poll fails).
  const QString write_failed = "Can not write to port: " + QString::number(EIO);
  int messages = 0;
  int errors = 0;
  for (const auto& box : watcher.Boxes()) {
    if (box.text == write_failed && box.icon == QMessageBox::NoIcon) {
      ++messages;
    } else if (box.text == "error clearing port." && box.icon == QMessageBox::Critical) {
      ++errors;
    } else {
      ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
    }
  }
  EXPECT_GE(messages, 1);
  EXPECT_GE(errors, messages);
  EXPECT_LT(cpu_seconds, 0.4) << "the window spins while the cable is out";

  // The adapter comes back; the operator chooses its port again.
  QTRY_VERIFY(StopBetweenBoxes());
  QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
  simulator_.Replug(Line::kAlarm);
  Choose("cbAlarmsPort", QString::fromStdString(simulator_.AlarmPath()));
  EXPECT_EQ(Control<QLabel>("lPortAlarm")->text(), core::kPortOpen);
  const std::size_t boxes = watcher.Boxes().size();
  Click("bStart");
  simulator_.SetInputs(0x81);
  QTRY_COMPARE(Lamp("sAlarm8"), ui::kRed);
  QTRY_COMPARE(simulator_.Relays(), 0x01);
  EXPECT_EQ(watcher.Boxes().size(), boxes) << "polling did not recover cleanly";
}

TEST_F(Unplug, RelayCableShowsTheWriteMessageAndTheTickGoesOn) {
  ModalBoxWatcher watcher(/*hold_ms=*/20);
  simulator_.Unplug(Line::kRelay);
  simulator_.SetInputs(0x02);
  QTRY_VERIFY(watcher.Boxes().size() >= 3);
  EXPECT_EQ(watcher.MostOpenAtOnce(), 1);
  for (const auto& box : watcher.Boxes()) {
    EXPECT_EQ(box.text, "Can not write to port: " + QString::number(EIO));
  }
  // The tick went on past the failed writes: the lamps still follow the alarm module.
  EXPECT_EQ(Lamp("sAlarm2"), ui::kRed);
  EXPECT_EQ(Lamp("sAlarm1"), ui::kGrey);

  QTRY_VERIFY(StopBetweenBoxes());
  QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
  simulator_.Replug(Line::kRelay);
  Choose("cbRelaysPort", QString::fromStdString(simulator_.RelayPath()));
  Click("bStart");
  simulator_.SetInputs(0x01);
  QTRY_COMPARE(simulator_.Relays(), 0x01);
}

}  // namespace
}  // namespace kovit::testing
