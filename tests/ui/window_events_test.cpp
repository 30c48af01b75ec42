/*
 * Drives the real window with mouse and keyboard events over a POSIX serial device on two
 * pseudo-terminals, and checks both what the controls show and which bytes reach the other end of
 * each line. No port is open at first: a test picks a line's path in a port list before it expects
 * traffic there. Reading a line consumes its bytes, so each expectation covers only what came
 * since the last one, and the order of the checks matters.
 */
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>

#include "core/texts.h"
#include "serial/posix_serial_device.h"
#include "tests/support/pty_pair.h"
#include "tests/ui/window_fixture.h"
#include "ui/widgets/circle_lamp.h"
#include "ui/widgets/lamp_colours.h"

namespace kovit::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

class WindowOnPtys : public WindowTest {
 protected:
  void SetUp() override {
    // Lets TearDown close the ports a test opened; while this is null it closes none.
    device_in_use_ = &device_;
    Open(device_, {alarm_line_.Path(), relay_line_.Path()});
  }
  serial::PosixSerialDevice device_;
  PtyPair alarm_line_;
  PtyPair relay_line_;
};

TEST_F(WindowOnPtys, ClicksReachTheLogicAndTheWire) {
  Choose("cbRelaysPort", QString::fromStdString(relay_line_.Path()));
  EXPECT_EQ(relay_line_.ReceiveCount(1), Bytes{0x00});
  EXPECT_EQ(Control<QLabel>("lPortRelay")->text(), core::kPortOpen);

  Click("bbRelay3");
  // Relay n is bit n - 1, so relay 3 gives 1 << 2 = 0x04.
  EXPECT_EQ(relay_line_.ReceiveCount(1), Bytes{0x04});
  EXPECT_EQ(Lamp("sRelay3"), ui::kRed);

  // Assigning relay 3 to an alarm locks its button but leaves the relay lit.
  Choose("cbAR1", "3");
  EXPECT_FALSE(Control("bbRelay3")->isEnabled());
  Click("bbRelay3");  // locked: the click goes nowhere
  EXPECT_EQ(relay_line_.Received(), Bytes{});
  EXPECT_EQ(Lamp("sRelay3"), ui::kRed);

  Click("bStart");
  EXPECT_EQ(Control<QPushButton>("bStart")->text(), core::kStopCaption);
  for (int i = 1; i <= 8; ++i) EXPECT_FALSE(Control(QString("cbAR%1").arg(i))->isEnabled());
  EXPECT_EQ(relay_line_.ReceiveCount(2), (Bytes{0x00, 0x00}));
  EXPECT_EQ(Lamp("sRelay3"), ui::kGrey);

  Click("bStart");
  EXPECT_EQ(Control<QPushButton>("bStart")->text(), core::kStartCaption);
  EXPECT_TRUE(Control("cbAR1")->isEnabled());
}

TEST_F(WindowOnPtys, TimerTicksPollAtTheChosenInterval) {
  Choose("cbAlarmsPort", QString::fromStdString(alarm_line_.Path()));
  Control<QSpinBox>("seInterval")->setValue(10);
  EXPECT_EQ(Control<QTimer>("Timer1")->interval(), 10);
  // 0x81 has bits 0 and 7 set: alarms 1 and 8.
  alarm_line_.Send({0x81});
  Click("bStart");
  WAIT_EQ(Lamp("sAlarm8"), ui::kRed);
  EXPECT_EQ(Lamp("sAlarm1"), ui::kRed);
  EXPECT_EQ(Lamp("sAlarm2"), ui::kGrey);
  const Bytes polls = alarm_line_.Received();
  ASSERT_FALSE(polls.empty());
  // The number of ticks until the lamp lit varies, so any count of polls passes if each is 0xAA.
  EXPECT_EQ(polls, Bytes(polls.size(), 0xAA));
}

TEST_F(WindowOnPtys, RightClickClearsTheSelectionWithoutAChangeEvent) {
  Choose("cbAR2", "5");
  ASSERT_FALSE(Control("bbRelay5")->isEnabled());
  auto* selector = Control<QComboBox>("cbAR2");
  // Created after Choose, whose own activated signal would otherwise be counted.
  QSignalSpy changes(selector, &QComboBox::activated);

  RightClick("cbAR2");

  EXPECT_EQ(selector->currentIndex(), -1);
  EXPECT_EQ(changes.count(), 0);
  EXPECT_FALSE(selector->view()->isVisible()) << "a right-click must not open the list";
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no context menu";
  EXPECT_TRUE(Control("bbRelay5")->isEnabled());
}

TEST_F(WindowOnPtys, ExitClosesTheWindowAndSendsNothing) {
  Choose("cbRelaysPort", QString::fromStdString(relay_line_.Path()));
  Click("bbRelay2");
  // 0x00 comes from opening the port, 0x02 from the click. Taking both here leaves the line empty
  // for the check after the exit.
  ASSERT_EQ(relay_line_.ReceiveCount(2), (Bytes{0x00, 0x02}));
  Click("Button2");
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(relay_line_.Received(), Bytes{});
}

// Catches what the link label hands to the system's URL handler.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  // Qt calls this by its name, given as a string below, so a rename must change both.
  void Open(const QUrl& url) { opened << url; }
};

TEST_F(WindowOnPtys, LinkOpensTheSiteAddress) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("https", &catcher, "Open");
  Click("Label20");
  // The handler is set for the whole process and must go before the local catcher does.
  QDesktopServices::unsetUrlHandler("https");
  EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl("https://example.com/")});
}

}  // namespace
}  // namespace kovit::testing

#include "window_events_test.moc"
