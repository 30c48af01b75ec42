#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <vector>

#include "store/outbox.h"
#include "store/server_watch.h"

namespace kovit::forward {

// How a pass ended.
enum class Ended {
  kDrained,    // nothing is queued any more (set-aside runs wait for a person)
  kAway,       // the line's store could not be reached or written to: back off, try again
  kNotTaken,   // the line's store answered, but took no run (its schema, an unknown error)
  kLocal,      // the station's own store failed: the queue could not be read or changed
  kOutOfTime,  // the deadline came, or the pass was asked to stop, before the queue was empty
};

struct PassResult {
  Ended ended = Ended::kDrained;
  QString why;                                  // why the queue was not drained; empty when it was
  int forwarded = 0;                            // entries of every kind: runs and the jig's records
  std::vector<store::SetAsideEntry> set_aside;  // in this pass, each with the server's reason
  int left = 0;  // still queued (not set aside) after the pass; -1 when the queue was unread

  // Whether the next pass should wait before it tries again.
  bool BackOff() const { return ended == Ended::kAway || ended == Ended::kNotTaken; }
};

struct PassLimits {
  // No entry is begun after it.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  // Every wait on the line's store is over by then, whatever the server or the network does:
  // connecting, the session's set-up, the schema's check and each entry's adding, bounded
  // together. The one bound of a try that someone waits for; none for a pass in the background.
  store::Deadline ends_by = store::kNoDeadline;
  // Set from another thread to end the pass after the entry under way.
  const std::atomic<bool>* stop = nullptr;
  // The longest one entry's adding may wait on the line's store before its connection is cut
  // (see store::ServerWatch); the server is asked to give the statement up itself a little
  // before, so that one slow to answer says so.
  std::chrono::milliseconds answer_bound = store::kServerAnswerBound;
};

// Takes what is queued in the station's store `local` (runs, and the jig's records behind the
// runs they follow), in the order it was queued, adds each to the line's store `line` by its
// id and only then takes it out of the queue: a pass cut off between the two adds nothing
// twice, as the next one finds it there already. An entry the server refuses for its values is
// set aside with the reason, and the entries behind it go on; an outage keeps the queue and
// ends the pass. The line's store is never created or upgraded here: one whose schema is not
// this program's keeps the queue and says both versions, and an address that cannot be used
// says why. Blocks on the network, bounded by `limits`: run it off a window's thread.
PassResult ForwardPass(const QString& local, const QString& line, const PassLimits& limits = {});

}  // namespace kovit::forward
