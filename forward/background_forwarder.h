#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>

#include "forward/backoff.h"
#include "forward/forward_pass.h"
#include "store/outbox.h"

namespace kovit::forward {

// What the window shows of the queue: its state after the latest pass, and why that pass
// left runs queued (empty when it did not).
struct QueueSeen {
  store::OutboxState state;
  QString why;
  bool read = true;  // false when the station's own store could not be read: `why` says so
};

// The passes over a station's queue, on the thread this object lives on (never a window's):
// one at once when asked (after each run, or a new address), again at once after a pass
// that ran out of time, and after one that could not reach the server, on a growing back-off. Every
// pass ends within the connection's time-outs; Stop() ends one under way after its current run.
class BackgroundForwarder : public QObject {
  Q_OBJECT
 public:
  explicit BackgroundForwarder(Backoff backoff = Backoff());

  // Asks the pass under way, from any thread, to end after its current run.
  void Stop() { stop_ = true; }

 public slots:
  // The station's store and the line's; an empty line stops forwarding. Drains at once.
  void Use(const QString& local, const QString& line);
  // A run was kept: forward it now.
  void Drain();

 signals:
  void Seen(const kovit::forward::QueueSeen& seen);

 private:
  void PassNow();
  void Report(const PassResult& pass);

  QString local_;
  QString line_;
  Backoff backoff_;
  QTimer* retry_ = nullptr;
  std::atomic<bool> stop_{false};
};

}  // namespace kovit::forward

Q_DECLARE_METATYPE(kovit::forward::QueueSeen)
