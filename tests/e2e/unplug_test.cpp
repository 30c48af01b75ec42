// Pulling a module's cable while the tester runs, and plugging it back in.
#include <sys/resource.h>

#include <map>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>

#include "core/texts.h"
#include "serial/failure_texts.h"
#include "serial/posix_serial_device.h"
#include "tests/support/modal_box_watcher.h"
#include "tests/ui/window_fixture.h"
#include "tools/simulator/module_simulator.h"
#include "ui/widgets/lamp_colours.h"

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
    WAIT_EQ(simulator_.Relays(), 0x01);
  }

  ModuleSimulator simulator_;
  serial::PosixSerialDevice device_;
};

// Counts the boxes by text, and says whether any text came twice.
std::map<QString, int> BoxCounts(const ModalBoxWatcher& watcher) {
  std::map<QString, int> counts;
  for (const auto& box : watcher.Boxes()) ++counts[box.text];
  return counts;
}

TEST_F(Unplug, AlarmCableShowsEachReportOnceAndStopStaysWithinReach) {
  ModalBoxWatcher watcher(/*hold_ms=*/30);
  simulator_.Unplug(Line::kAlarm);
  const QString write_failed = QString::fromStdString(serial::texts::WriteFailed(EIO));
  const std::map<QString, int> each_once{{write_failed, 1},
                                         {QString(serial::texts::kStatusFailed) + ".", 1}};
  WAIT_EQ(BoxCounts(watcher), each_once);

  // Many ticks later nothing more has shown: the window is the operator's again.
  QSignalSpy ticks(Control<QTimer>("Timer1"), &QTimer::timeout);
  const double cpu_before = ProcessCpuSeconds();
  WAIT_UNTIL(ticks.count() >= 30);
  EXPECT_LT(ProcessCpuSeconds() - cpu_before, 0.1 + 0.01 * ticks.count())
      << "the window spins while the cable is out";
  EXPECT_EQ(BoxCounts(watcher), each_once);
  EXPECT_EQ(watcher.MostOpenAtOnce(), 1) << "boxes stacked up";
  ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
  Click("bStart");
  EXPECT_EQ(Control<QPushButton>("bStart")->text(), core::kStartCaption);

  // The adapter comes back; the operator chooses its port again and starts.
  simulator_.Replug(Line::kAlarm);
  Choose("cbAlarmsPort", QString::fromStdString(simulator_.AlarmPath()));
  EXPECT_EQ(Control<QLabel>("lPortAlarm")->text(), core::kPortOpen);
  Click("bStart");
  simulator_.SetInputs(0x81);
  WAIT_EQ(Lamp("sAlarm8"), ui::kRed);
  WAIT_EQ(simulator_.Relays(), 0x01);
  EXPECT_EQ(watcher.Boxes().size(), 2u) << "polling did not recover cleanly";

  // Pulled again, the same failure is reported again, once.
  simulator_.Unplug(Line::kAlarm);
  const std::map<QString, int> each_twice{{write_failed, 2},
                                          {QString(serial::texts::kStatusFailed) + ".", 2}};
  WAIT_EQ(BoxCounts(watcher), each_twice);
}

TEST_F(Unplug, RelayCableShowsTheWriteMessageOnceAndTheTickGoesOn) {
  ModalBoxWatcher watcher(/*hold_ms=*/20);
  simulator_.Unplug(Line::kRelay);
  simulator_.SetInputs(0x02);
  const QString write_failed = QString::fromStdString(serial::texts::WriteFailed(EIO));
  WAIT_EQ(BoxCounts(watcher), (std::map<QString, int>{{write_failed, 1}}));
  // The tick went on past the failed writes: the lamps still follow the alarm module.
  WAIT_EQ(Lamp("sAlarm2"), ui::kRed);
  EXPECT_EQ(Lamp("sAlarm1"), ui::kGrey);
  EXPECT_EQ(watcher.Boxes().size(), 1u);

  WAIT_UNTIL(QApplication::activeModalWidget() == nullptr);
  Click("bStart");
  simulator_.Replug(Line::kRelay);
  Choose("cbRelaysPort", QString::fromStdString(simulator_.RelayPath()));
  Click("bStart");
  simulator_.SetInputs(0x01);
  WAIT_EQ(simulator_.Relays(), 0x01);
  EXPECT_EQ(watcher.Boxes().size(), 1u);
}

}  // namespace
}  // namespace kovit::testing
