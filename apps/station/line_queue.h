#pragma once

#include <QObject>
#include <QString>
#include <chrono>

#include "forward/background_forwarder.h"

class QLabel;
class QThread;

namespace kovit::station {

// What the window says of the runs not yet on the line's server: how many, since when and
// why, and those the server refused; nothing when none wait and no line's store is set. Runs
// that wait for a line's server no longer set wait for ever: the words say how to send them
// from `local`, the station's store.
QString QueueInWords(const forward::QueueSeen& seen, bool line_set, const QString& local);

// The station's runs forwarded to the line's store on a thread of their own, after each run
// and on a back-off after an outage, and the line in the window that shows the queue. The
// window's thread never waits on the forwarder but for a short bound when it closes.
class LineQueue : public QObject {
 public:
  // How long a closing window waits for a pass under way to end.
  static constexpr std::chrono::milliseconds kClosingBound{2000};

  explicit LineQueue(QLabel* shown, QObject* parent = nullptr);
  ~LineQueue() override;

  // The station's store and the line's (none: nothing is forwarded, what waits still shows).
  void Use(const QString& local, const QString& line);
  // A run was kept: forward it.
  void Drain();
  // What the line shows now; a test reads it.
  const forward::QueueSeen& Seen() const { return seen_; }
  // Passes ended since the queue was first shown: what a test waits on.
  int PassesSeen() const { return passes_seen_; }

 private:
  void Show(const forward::QueueSeen& seen);

  QLabel* shown_;
  QThread* thread_;
  forward::BackgroundForwarder* forwarder_;
  bool line_set_ = false;
  QString local_;
  forward::QueueSeen seen_;
  int passes_seen_ = 0;
};

}  // namespace kovit::station
