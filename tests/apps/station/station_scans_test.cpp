// The station's window as a scanner and an operator work it: a scan after a click in the
// latest runs lands in the serial entry, Enter on the list opens one page, a pair scanned with
// one module twice is refused, every notice belongs to the run shown, and the window opens
// where it was left.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QListWidget>
#include <QUrl>

#include "tests/apps/station/station_rig.h"

namespace kovit::station {
namespace {

// Counts the pages the window asks the system to open, instead of opening them.
class PageOpener : public QObject {
  Q_OBJECT

 public:
  PageOpener() { QDesktopServices::setUrlHandler("file", this, "Open"); }
  ~PageOpener() override { QDesktopServices::unsetUrlHandler("file"); }
  int opened = 0;

 public slots:
  void Open(const QUrl&) { ++opened; }
};

class Scans : public Station {};

TEST_F(Scans, AScanAfterAClickInTheLatestRunsLandsInTheSerialEntry) {
  PageOpener pages;
  Open();
  RunPair("KV1-0001", "KV2-0001");
  auto* recent = Control<QListWidget>("recent");
  ASSERT_EQ(recent->count(), 1);
  const QRect item = recent->visualItemRect(recent->item(0));
  QTest::mouseClick(recent->viewport(), Qt::LeftButton, {}, item.center());
  // The scanner types into whatever has the focus.
  EXPECT_EQ(QApplication::focusWidget(), Control("serial")) << "the click took the keys";
  RunPair("KV1-0002", "KV2-0002");
  EXPECT_EQ(pages.opened, 0) << "the scan's Enter opened a page";
  EXPECT_TRUE(Text("banner").startsWith("PASS")) << Text("banner").toStdString();

  // Reached with Tab, Enter on the list opens its page once, and the keys go back to the entry.
  recent->setFocus(Qt::TabFocusReason);
  recent->setCurrentRow(0);
  QTest::keyClick(recent, Qt::Key_Return);
  EXPECT_EQ(pages.opened, 1);
  EXPECT_EQ(QApplication::focusWidget(), Control("serial"));
}

TEST_F(Scans, OneModuleScannedForBothSidesIsRefused) {
  Open();
  Scan("A-2003");
  Scan("A-2003");
  EXPECT_EQ(Text("serial_problem"),
            "A-2003 не принят: это уже серийный номер модуля аварий; отсканируйте модуль реле");
  EXPECT_FALSE(window_->Running());
  EXPECT_EQ(Text("prompt"), "Серийный номер модуля реле:");
  const int before = window_->RunsFinished();
  Scan("R-2003");
  WAIT_UNTIL(window_->RunsFinished() == before + 1);
  EXPECT_EQ(window_->LastRecord().alarm_serial, "A-2003");
  EXPECT_EQ(window_->LastRecord().relay_serial, "R-2003");
}

// The adapter's latency of one run is not said over the next, which measured none.
TEST_F(Scans, EveryNoticeBelongsToTheRunShown) {
  simulator::AlarmBehaviour adapter;
  adapter.reply_delay = std::chrono::milliseconds(20);
  simulator_.SetAlarmBehaviour(adapter);
  Open({}, "", [](QSettings& s) {
    s.setValue("test/patterns", "quick");
    s.setValue("test/latency_limit_ms", 10);
  });
  RunPair("KV1-0001", "KV2-0001");
  ASSERT_TRUE(Control<QLabel>("latency")->isVisible());
  adapter.silent = true;
  simulator_.SetAlarmBehaviour(adapter);
  RunPair("KV1-0002", "KV2-0002");
  EXPECT_TRUE(Text("banner").startsWith("ERROR")) << Text("banner").toStdString();
  EXPECT_FALSE(Control<QLabel>("latency")->isVisible()) << Text("latency").toStdString();
}

TEST_F(Scans, TheWindowOpensWhereItWasLeft) {
  Open();
  window_->resize(1111, 666);
  window_->move(40, 30);
  QCoreApplication::processEvents();
  window_->close();
  window_ = std::make_unique<StationWindow>(device_, ports_, *settings_);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  EXPECT_EQ(window_->size(), QSize(1111, 666));
}

}  // namespace
}  // namespace kovit::station

#include "station_scans_test.moc"
