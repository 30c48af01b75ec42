#include "apps/station/line_queue.h"

#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QThread>
#include <vector>

#include "apps/station/tr.h"

namespace kovit::station {

QString QueueInWords(const forward::QueueSeen& seen, bool line_set, const QString& local) {
  if (!seen.read) return Tr("The queue for the line's server cannot be read: %1").arg(seen.why);
  const store::OutboxState& state = seen.state;
  QStringList lines;
  if (state.queued > 0) {
    const QDateTime since =
        QDateTime::fromString(state.oldest_queued_utc, Qt::ISODateWithMs).toLocalTime();
    const QString when = since.date() == QDate::currentDate()
                             ? QLocale().toString(since.time(), "HH:mm")
                             : QLocale().toString(since, "dd.MM HH:mm");
    // The runs first: the jig's records behind them are fewer, and matter to the line's
    // engineers rather than to the operator.
    const int jig_records = state.queued - state.queued_runs;
    if (state.queued_runs > 0) {
      lines
          << Tr("Not yet on the line's server: %1 runs, since %2").arg(state.queued_runs).arg(when);
      if (jig_records > 0) lines << Tr("and %1 of the jig's records").arg(jig_records);
    } else {
      lines << Tr("Not yet on the line's server: %1 of the jig's records, since %2")
                   .arg(jig_records)
                   .arg(when);
    }
    const QString why = !seen.why.isEmpty()            ? seen.why
                        : !state.last_reason.isEmpty() ? state.last_reason
                                                       : QString();
    if (!line_set) {
      // Nothing changes by itself: the way out that keeps the runs.
      lines << Tr("No line's server is set: give its address in the set-up, or send them with "
                  "kovit-production-test --forward --store %1 --line-store ADDRESS")
                   .arg(QDir::toNativeSeparators(local));
    } else if (!why.isEmpty()) {
      lines << Tr("Why: %1").arg(why);
    }
  }
  // A run by its id, as the operator knows it from its record; the jig's records by what
  // they are. The first of each is named.
  const store::SetAsideEntry* run = nullptr;
  const store::SetAsideEntry* jig_record = nullptr;
  int runs = 0;
  for (const store::SetAsideEntry& entry : state.set_aside) {
    const bool is_run = entry.kind == store::QueuedKind::kRun;
    const store::SetAsideEntry*& first = is_run ? run : jig_record;
    if (!first) first = &entry;
    runs += is_run ? 1 : 0;
  }
  if (run) {
    lines << Tr("Refused by the line's server and set aside: %1 runs (%2: %3)")
                 .arg(runs)
                 .arg(run->id, run->reason);
  }
  if (jig_record) {
    lines << Tr("Refused by the line's server and set aside: %1 of the jig's records (%2: %3)")
                 .arg(int(state.set_aside.size()) - runs)
                 .arg(jig_record->Shown(), jig_record->reason);
  }
  return lines.join("\n");
}

// Neither new object gets a parent: moveToThread refuses an object that has one, and the thread
// may outlive this queue.
LineQueue::LineQueue(QLabel* shown, QObject* parent)
    : QObject(parent),
      shown_(shown),
      thread_(new QThread),
      forwarder_(new forward::BackgroundForwarder) {
  thread_->setObjectName("line-forwarder");
  forwarder_->moveToThread(thread_);
  connect(thread_, &QThread::finished, forwarder_, &QObject::deleteLater);
  connect(forwarder_, &forward::BackgroundForwarder::Seen, this, &LineQueue::Show);
  thread_->start();
  shown_->hide();
}

namespace {

// Forwarders' threads that a closing window did not wait for. A pass ends within the
// connection's time-outs; the program's end gives it that long once more, and never destroys
// a thread still running (which would end the program with an abort, not an exit).
class LeftRunning {
 public:
  ~LeftRunning() {
    for (QThread* thread : threads_) {
      // The bound is per thread, one after another: two that hang hold up the exit for 40 seconds.
      if (thread->wait(static_cast<unsigned long>(kAtExit.count()))) delete thread;
    }
  }
  void Add(QThread* thread) { threads_.push_back(thread); }

 private:
  static constexpr std::chrono::milliseconds kAtExit{20000};
  std::vector<QThread*> threads_;
};

LeftRunning& LeftRunningThreads() {
  static LeftRunning threads;
  return threads;
}

}  // namespace

LineQueue::~LineQueue() {
  // Called directly, since a posted call would wait behind the pass under way.
  forwarder_->Stop();
  thread_->quit();
  // A closing window does not wait for a pass on a server that does not answer.
  if (thread_->wait(static_cast<unsigned long>(kClosingBound.count()))) {
    delete thread_;
  } else {
    LeftRunningThreads().Add(thread_);
  }
}

void LineQueue::Use(const QString& local, const QString& line) {
  line_set_ = !line.isEmpty();
  local_ = local;
  QMetaObject::invokeMethod(forwarder_,
                            [forwarder = forwarder_, local, line] { forwarder->Use(local, line); });
}

void LineQueue::Drain() {
  QMetaObject::invokeMethod(forwarder_, [forwarder = forwarder_] { forwarder->Drain(); });
}

void LineQueue::Show(const forward::QueueSeen& seen) {
  seen_ = seen;
  ++passes_seen_;
  const QString words = QueueInWords(seen, line_set_, local_);
  shown_->setText(words);
  shown_->setVisible(!words.isEmpty());
}

}  // namespace kovit::station
