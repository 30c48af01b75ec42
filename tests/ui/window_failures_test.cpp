// Port failures as the window shows them: boxes, their texts, and ticks held off meanwhile.
#include <QApplication>
#include <QLabel>
#include <QSpinBox>

#include "core/texts.h"
#include "serial/failure_texts.h"
#include "tests/support/modal_box_watcher.h"
#include "tests/support/scripted_device.h"
#include "tests/ui/window_fixture.h"
#include "ui/widgets/lamp_colours.h"

namespace kovit::testing {
namespace {

using ReadStatus = serial::SerialDevice::ReadStatus;

class WindowOnScriptedPorts : public WindowTest {
 protected:
  void SetUp() override {
    device_.opens = {{"alarm", {3, 0}}, {"relay", {4, 0}}};
    Open(device_, {"alarm", "relay"});
  }
  ScriptedDevice device_;
};

TEST_F(WindowOnScriptedPorts, FailedWriteIsAPlainMessage) {
  device_.write_errors[4] = 5;
  ModalBoxWatcher watcher;
  Choose("cbRelaysPort", "relay");
  WAIT_EQ(watcher.Boxes().size(), 1u);
  EXPECT_EQ(watcher.Boxes()[0].text, QString::fromStdString(serial::texts::WriteFailed(5)));
  EXPECT_EQ(watcher.Boxes()[0].icon, QMessageBox::NoIcon);
  EXPECT_EQ(watcher.Boxes()[0].title, "kovit-tester");
  EXPECT_EQ(Control<QLabel>("lPortRelay")->text(), core::kPortOpen);
}

TEST_F(WindowOnScriptedPorts, ReadErrorShowsTheErrorBoxAndTheNextTickPollsAgain) {
  Choose("cbAlarmsPort", "alarm");
  device_.reads[3] = {{ReadStatus::kReadFailed, 0, 5}, {ReadStatus::kRead, 0x02, 0}};
  ModalBoxWatcher watcher;
  Control<QSpinBox>("seInterval")->setValue(10);
  Click("bStart");

  WAIT_EQ(Lamp("sAlarm2"), ui::kRed);
  ASSERT_EQ(watcher.Boxes().size(), 1u);
  EXPECT_EQ(watcher.Boxes()[0].text, QString(serial::texts::kReadFailed) + ".");
  EXPECT_EQ(watcher.Boxes()[0].icon, QMessageBox::Critical);
  EXPECT_GE(device_.written[3].size(), 2u);
}

TEST_F(WindowOnScriptedPorts, NoTickRunsWhileABoxIsOpen) {
  Choose("cbAlarmsPort", "alarm");
  // Two failures in turn, so that every tick has a report of its own to show.
  for (int i = 0; i < 50; ++i) {
    device_.reads[3].push_back({ReadStatus::kReadFailed, 0, 5});
    device_.reads[3].push_back({ReadStatus::kStatusFailed, 0, 5});
  }
  ModalBoxWatcher watcher(/*hold_ms=*/80);
  std::vector<std::size_t> polls_while_open;
  watcher.while_open = [&] { polls_while_open.push_back(device_.written[3].size()); };
  Control<QSpinBox>("seInterval")->setValue(10);
  Click("bStart");

  WAIT_UNTIL(watcher.Boxes().size() >= 3);
  WAIT_UNTIL(QApplication::activeModalWidget() == nullptr);
  Click("bStart");  // stop, so no further box comes

  // One poll per box: every tick that arrived while a box was open was dropped.
  ASSERT_GE(polls_while_open.size(), 3u);
  for (std::size_t i = 0; i < polls_while_open.size(); ++i) EXPECT_EQ(polls_while_open[i], i + 1);
}

}  // namespace
}  // namespace kovit::testing
