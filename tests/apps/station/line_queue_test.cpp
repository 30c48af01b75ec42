// The station forwards its runs to the line's store behind the operator's back: with the
// line's server away, runs still finish and a line in the window says how many wait and
// since when; once it is back the line empties. A real server behind a proxy, the jig
// simulator on pseudo-terminals, the window offscreen.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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

// A jig marked serviced in the station's set-up is marked on the line's store too, not in the
// station's file alone: the line's charts of the jig start anew where the station's do.
TEST_F(StationWithALine, AJigMarkedInTheSetUpReachesTheLine) {
  Open();
  RunPair("KV1-0001", "KV2-0001");
  WAIT_EQ(line_.Count("SELECT COUNT(*) FROM runs"), 1);
  bool ticked = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&ticked] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    if (auto* jig = dialog->findChild<QLineEdit*>("jig")) jig->setText("J-7");
    if (auto* who = dialog->findChild<QLineEdit*>("operator")) who->setText("Operator");
    if (auto* serviced = dialog->findChild<QCheckBox*>("jig_serviced")) {
      serviced->setChecked(true);
      ticked = true;
    }
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    // A set-up that stays open after OK fails the test, never hangs it.
    if (QApplication::activeModalWidget() == dialog) dialog->reject();
  });
  answer.start(20);
  window_->OpenSettings();
  answer.stop();
  ASSERT_TRUE(ticked);
  WAIT_EQ(line_.Count("SELECT COUNT(*) FROM jig_marks WHERE jig = 'J-7' AND kind = 'jig serviced' "
                      "AND station = 'line-1'"),
          1);
  WAIT_UNTIL(!QueueLine()->isVisible());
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

// What the line says, in the operator's language, for each state of the queue.
TEST(QueueInWords, SaysWhatWaitsSinceWhenAndWhyAndNothingWhenNothingWaits) {
  const QDateTime ten_to_eleven(QDate::currentDate(), QTime(10, 50));
  const QString since = ten_to_eleven.toUTC().toString(Qt::ISODateWithMs);
  // `queued` runs and `jig_records` of the jig's behind them.
  const auto seen = [](int queued, const QString& oldest, const QString& why,
                       std::vector<store::SetAsideEntry> aside = {}, int jig_records = 0) {
    forward::QueueSeen s;
    s.state.queued = queued + jig_records;
    s.state.queued_runs = queued;
    s.state.oldest_queued_utc = oldest;
    s.state.last_reason = "an older reason";
    s.state.set_aside = std::move(aside);
    s.why = why;
    return s;
  };
  forward::QueueSeen unread;
  unread.read = false;
  unread.why = "disk I/O error";
  const struct {
    const char* name;
    forward::QueueSeen seen;
    bool line_set;
    QString words;
  } cases[] = {
      {"nothing waits, no line", seen(0, "", ""), false, ""},
      {"nothing waits", seen(0, "", ""), true, ""},
      {"runs wait for a server that is away", seen(37, since, "the line's store is out of reach"),
       true,
       "Ещё не на сервере линии: испытаний 37, с 10:50\n"
       "Причина: the line's store is out of reach"},
      {"runs wait, the pass said nothing new", seen(2, since, ""), true,
       "Ещё не на сервере линии: испытаний 2, с 10:50\nПричина: an older reason"},
      {"runs wait for a line no longer set: the way out that keeps them", seen(1, since, ""), false,
       "Ещё не на сервере линии: испытаний 1, с 10:50\nСервер линии не задан: укажите его адрес в "
       "настройке или отправьте их командой kovit-production-test --forward --store "
       "/data/results.sqlite --line-store АДРЕС"},
      {"a run was refused", seen(0, "", "", {{store::QueuedKind::kRun, "run-7", "value too long"}}),
       true, "Отклонены сервером линии и отложены: испытаний 1 (run-7: value too long)"},
      {"runs wait with the jig's records behind them",
       seen(3, since, "the line's store is out of reach", {}, 2), true,
       "Ещё не на сервере линии: испытаний 3, с 10:50\n"
       "и записей о стенде: 2\n"
       "Причина: the line's store is out of reach"},
      {"only the jig's records wait", seen(0, since, "the line's store is slow to answer", {}, 1),
       true,
       "Ещё не на сервере линии: записей о стенде 1, с 10:50\n"
       "Причина: the line's store is slow to answer"},
      {"a run and two of the jig's records refused",
       seen(0, "", "",
            {{store::QueuedKind::kJigMark, "m-1", "too long"},
             {store::QueuedKind::kRun, "run-7", "value too long"},
             {store::QueuedKind::kJigHold, "h-1", "not allowed"}}),
       true,
       "Отклонены сервером линии и отложены: испытаний 1 (run-7: value too long)\n"
       "Отклонены сервером линии и отложены: записей о стенде 2 (jig mark m-1: too long)"},
      {"the queue cannot be read", unread, true,
       "Очередь для сервера линии не читается: disk I/O error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QueueInWords(c.seen, c.line_set, "/data/results.sqlite"), c.words) << c.name;
  }
}

}  // namespace
}  // namespace kovit::station
