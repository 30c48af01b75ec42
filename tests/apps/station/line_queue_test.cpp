// The station forwards its runs to the line's store behind the operator's back: with the
// line's server away, runs still finish and a line in the window says how many wait and
// since when; once it is back the line empties. A real server behind a proxy, the jig
// simulator on pseudo-terminals, the window offscreen.
#include <gtest/gtest.h>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "apps/station/station_window.h"
#include "serial/posix_serial_device.h"
#include "tests/forward/line_store_rig.h"
#include "tests/support/wait.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::station {
namespace {

class StationWithALine : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why_not = line_.Start();
    if (!why_not.empty()) GTEST_SKIP() << why_not;
    line_.Open();
  }

  void Open() {
    simulator_.PlaceOnJig({});
    settings_ = std::make_unique<QSettings>(folder_.filePath("station.ini"), QSettings::IniFormat);
    settings_->setValue("ports/alarm", QString::fromStdString(simulator_.AlarmPath()));
    settings_->setValue("ports/relay", QString::fromStdString(simulator_.RelayPath()));
    settings_->setValue("station/name", "line-1");
    settings_->setValue("records/folder", folder_.filePath("records"));
    settings_->setValue("records/store", folder_.filePath("store/results.sqlite"));
    settings_->setValue("records/line_store", line_.Address());
    settings_->setValue("test/settle_limit_ms", 200);
    settings_->setValue("test/step_limit_ms", 600);
    window_ = std::make_unique<StationWindow>(device_, ports_, *settings_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  QLabel* QueueLine() { return window_->findChild<QLabel*>("line_queue"); }

  void RunPair(const QString& alarm, const QString& relay) {
    const int before = window_->RunsFinished();
    for (const QString& serial : {alarm, relay}) {
      QWidget* focus = QApplication::focusWidget();
      ASSERT_EQ(focus, window_->findChild<QLineEdit*>("serial"));
      QTest::keyClicks(focus, serial);
      QTest::keyClick(focus, Qt::Key_Return);
    }
    WAIT_UNTIL(window_->RunsFinished() == before + 1);
  }

  testing::LineStoreRig line_;
  QTemporaryDir folder_;
  simulator::ModuleSimulator simulator_;
  serial::PosixSerialDevice device_;
  serial::FixedPortList ports_{{}};
  std::unique_ptr<QSettings> settings_;
  std::unique_ptr<StationWindow> window_;
};

TEST_F(StationWithALine, RunsWaitWhileTheServerIsAwayAndTheLineEmptiesWhenItIsBack) {
  line_.Proxy().Cut();
  Open();
  const QString started = QLocale().toString(QTime::currentTime(), "HH:mm");
  RunPair("KV1-0001", "KV2-0001");
  RunPair("KV1-0002", "KV2-0002");
  WAIT_EQ(window_->Queue().Seen().state.queued, 2);
  QCoreApplication::sendPostedEvents();
  QLabel* line = QueueLine();
  ASSERT_TRUE(line->isVisible());
  // The time it waits since is the oldest run's, on the station's clock (a minute may turn).
  const QString minute_later = QLocale().toString(QTime::currentTime(), "HH:mm");
  EXPECT_TRUE(line->text().startsWith("Ещё не на сервере линии: испытаний 2, с " + started) ||
              line->text().startsWith("Ещё не на сервере линии: испытаний 2, с " + minute_later))
      << line->text().toStdString();
  EXPECT_TRUE(line->text().contains("\nПричина: the line's store is out of reach"))
      << line->text().toStdString();
  // The line keeps inside its place.
  const QRect room = line->contentsRect();
  const QRect needed = line->fontMetrics().boundingRect(
      room, static_cast<int>(line->alignment()) | Qt::TextWordWrap, line->text());
  EXPECT_LE(needed.width(), room.width());
  EXPECT_LE(needed.height(), room.height());
  EXPECT_EQ(line_.Count("SELECT COUNT(*) FROM runs"), 0);

  line_.Proxy().Pass();
  RunPair("KV1-0003", "KV2-0003");
  WAIT_UNTIL(!QueueLine()->isVisible());
  EXPECT_EQ(window_->Queue().Seen().state.queued, 0);
  EXPECT_EQ(line_.Count("SELECT COUNT(*) FROM runs"), 3);
}

TEST_F(StationWithALine, NothingShowsWhenNothingWaits) {
  Open();
  RunPair("KV1-0001", "KV2-0001");
  WAIT_EQ(line_.Count("SELECT COUNT(*) FROM runs"), 1);
  WAIT_UNTIL(window_->Queue().PassesSeen() >= 2);
  EXPECT_FALSE(QueueLine()->isVisible()) << QueueLine()->text().toStdString();
}

// A pass stuck on a network that drops everything does not hold a closing window: it waits
// for the forwarder a short while, then closes.
TEST_F(StationWithALine, ClosingDoesNotWaitForAStalledServer) {
  line_.Proxy().Stall();
  Open();
  RunPair("KV1-0001", "KV2-0001");
  // The run's pass is connecting, and will hear nothing back.
  WAIT_UNTIL(line_.Proxy().Accepted() > 0);
  QElapsedTimer closing;
  closing.start();
  window_.reset();
  EXPECT_LT(closing.elapsed(), LineQueue::kClosingBound.count() + 1000);
}

}  // namespace
}  // namespace kovit::station
