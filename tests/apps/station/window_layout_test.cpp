// The station's window with every notice it has shown at once, in Russian, after a FAIL with a
// long fault text behind a slow adapter: the retest lines of a unit tested before, the
// adapter's latency, the jig held by the third FAIL alike with the units to test again, and
// the runs waiting for a line's server that does not answer. At the window's smallest size
// and at the station's screens (1366×768 at 100 %, 1920×1080 at 150 %, 1920×1200 at 200 %,
// less a taskbar and a title bar), every visible widget lies inside the window, no two overlap
// and each draws inside its own box. The scale comes from QT_SCALE_FACTOR (see CMakeLists).
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <string>
#include <vector>

#include "apps/station/result_views.h"
#include "tests/apps/station/station_rig.h"
#include "tests/store/sample_runs.h"

namespace kovit::station {
namespace {

// A screen of the station's, in the window's own (logical) pixels, less a taskbar of 48 and a
// title bar of 32 pixels at the screen's scale.
QSize AvailableAt(double scale) {
  const QSize screen = scale >= 2  ? QSize(1920, 1200)
                       : scale > 1 ? QSize(1920, 1080)
                                   : QSize(1366, 768);
  return QSize(qFloor(screen.width() / scale), qFloor(screen.height() / scale) - 48 - 32);
}

// A widget the window draws as one piece: the window's own, by its name, not Qt's parts of one.
bool OwnPiece(const QWidget* w) {
  return !w->objectName().isEmpty() && !w->objectName().startsWith("qt_");
}

bool Within(const QWidget* w, const QWidget* ancestor) {
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    if (p == ancestor) return true;
  }
  return false;
}

// The widget's rectangle in the window, and the part of it that shows (clipped by every
// widget it lies in: a notice scrolled away shows none).
struct Shown {
  QWidget* widget;
  QRect whole;
  QRect seen;
  bool scrolls;  // it lies in a scrolling area, which may show it in part
};

std::vector<Shown> ShownPieces(QWidget* window) {
  std::vector<Shown> pieces;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!OwnPiece(w) || !w->isVisible()) continue;
    const QRect whole(w->mapTo(window, QPoint(0, 0)), w->size());
    QRect seen = whole;
    bool scrolls = false;
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
      seen &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
      if (qobject_cast<QAbstractScrollArea*>(p)) scrolls = true;
    }
    pieces.push_back({w, whole, seen & window->rect(), scrolls});
  }
  return pieces;
}

class StationLayout : public Station {
 protected:
  // Every notice at once, after a FAIL with many faults.
  void ShowEveryNotice() {
    const QString store_file = folder_.filePath("store/results.sqlite");
    ASSERT_TRUE(QDir().mkpath(folder_.filePath("store")));
    {
      // Two pairs failed before on jig J1 with input 3 stuck, and KV1-0001 failed elsewhere.
      auto store = store::ResultsStore::Open(store_file, store::OpenMode::kCreate);
      ASSERT_TRUE(store) << store.error().text.toStdString();
      const QDateTime at = QDateTime::currentDateTime().addSecs(-600);
      const record::Fault stuck{record::FaultKind::kStuckAt0, 3, 0, 1, "channel 3 stuck at 0"};
      for (int n = 0; n < 3; ++n) {
        auto run = testing::SampleRun(
            QString("before-%1").arg(n), n == 0 ? "KV1-0001" : "KV1-009" + std::to_string(n),
            "KV2-009" + std::to_string(n), record::Outcome::kFail, at.addSecs(60 * n), {stuck});
        run.jig = n == 0 ? "J0" : "J1";
        ASSERT_TRUE((*store)->Add(run, ""));
      }
    }
    simulator::JigSettings jig;
    jig.stuck = {{3, false}};
    jig.bridged = {{4, 5}};
    jig.swapped = {{1, 2}};
    simulator::AlarmBehaviour adapter;
    adapter.reply_delay = std::chrono::milliseconds(20);
    simulator_.SetAlarmBehaviour(adapter);
    Open(jig, "", [](QSettings& s) {
      s.setValue("station/jig", "J1");
      s.setValue("test/patterns", "quick");
      s.setValue("test/latency_limit_ms", 10);
      // A line's server that refuses at once: the run waits in the queue.
      s.setValue("records/line_store", "postgresql://kovit@127.0.0.1:1/line");
    });
    RunPair("KV1-0001", "KV2-0001");
    WAIT_UNTIL(Control<QLabel>("line_queue")->isVisible());
    for (const char* notice : {"retest", "latency", "jig_hold", "line_queue"}) {
      ASSERT_TRUE(Control<QLabel>(notice)->isVisible()) << notice;
    }
    ASSERT_TRUE(Text("banner").startsWith("FAIL")) << Text("banner").toStdString();
  }

  // At the window's size now: each piece inside the window, none over another, each drawn
  // inside its own box.
  void ExpectNothingOverlaps(const std::string& at) {
    SCOPED_TRACE(at);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const std::vector<Shown> pieces = ShownPieces(window_.get());
    for (const Shown& a : pieces) {
      const std::string name = a.widget->objectName().toStdString();
      if (!a.scrolls) {
        EXPECT_TRUE(window_->rect().contains(a.whole)) << name << " leaves the window";
      }
      for (const Shown& b : pieces) {
        if (a.widget >= b.widget || Within(a.widget, b.widget) || Within(b.widget, a.widget)) {
          continue;
        }
        EXPECT_FALSE(a.seen.intersects(b.seen))
            << name << " is drawn over " << b.widget->objectName().toStdString();
      }
    }
    ExpectEveryTextToFit();
    for (QWidget* drawn : {static_cast<QWidget*>(Control<MatrixView>("matrix")),
                           static_cast<QWidget*>(Control<SettleChart>("settle_chart"))}) {
      EXPECT_GE(drawn->width(), drawn->minimumSizeHint().width())
          << drawn->objectName().toStdString();
      EXPECT_GE(drawn->height(), drawn->minimumSizeHint().height())
          << drawn->objectName().toStdString();
    }
  }
};

TEST_F(StationLayout, NothingOverlapsWithEveryNoticeShown) {
  ShowEveryNotice();
  if (HasFatalFailure()) return;
  const double scale = window_->devicePixelRatioF();
  const QSize available = AvailableAt(scale);
  const QSize smallest = window_->minimumSizeHint().expandedTo(window_->minimumSize());
  RecordProperty("smallest",
                 QString("%1x%2").arg(smallest.width()).arg(smallest.height()).toStdString());
  EXPECT_LE(smallest.width(), available.width()) << "at " << scale << "x";
  EXPECT_LE(smallest.height(), available.height()) << "at " << scale << "x";
  window_->resize(smallest);
  ExpectNothingOverlaps("at its smallest size");
  window_->resize(available);
  ExpectNothingOverlaps("on the station's screen");
}

}  // namespace
}  // namespace kovit::station
