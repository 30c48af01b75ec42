#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

#include "record/expected.h"
#include "record/run_record.h"

namespace kovit::store {

// What a station kept that is not yet on the line's store, in the station's own store (the
// outbox): its runs, and what it found about its jig behind them. Each entry is written in
// the transaction that keeps what it names, whole (a run's record, a row's values as JSON),
// so that forwarding needs no records folder; entries go in the order they were queued, and
// a try that failed is noted on its entry. One the line's store refused is set aside with
// the reason, and the entries behind it go on.
enum class QueuedKind {
  kRun,
  kJigMark,      // a mark: serviced, or its known-good module replaced
  kJigWarning,   // a drift warning, kept with its run
  kJigHold,      // a hold, kept with the run that set it
  kSuspectFail,  // a FAIL a hold named suspect
  kJigRelease,   // an engineer's release of a held jig
};
// As the outbox and the program's words name it: "run", "jig mark", "jig warning", "jig hold",
// "suspect FAIL", "jig release".
const char* Name(QueuedKind kind);
std::optional<QueuedKind> QueuedKindNamed(const QString& name);

// Whether what a store keeps is also queued for the line's store.
enum class ForLine { kNo, kQueue };

struct QueuedEntry {
  QueuedKind kind = QueuedKind::kRun;
  // Its own id, unique within its kind: a run's record id, a mark's, hold's or release's
  // UUID; a warning's run and channel ("RUN/5"), a suspect FAIL's run and side ("RUN/alarm").
  QString id;
  QByteArray body;      // a run's record JSON; a row's values as JSON (see jig_records.h)
  QString record_path;  // a run's record file; empty for the others
  QString queued_utc;
  int attempts = 0;     // tries that failed so far
  QString last_reason;  // why the latest of them failed; empty when none

  // "run ID", "jig hold ID", as messages name it.
  QString Shown() const;
};

struct SetAsideEntry {
  QueuedKind kind = QueuedKind::kRun;
  QString id;
  QString reason;

  QString Shown() const;
  bool operator==(const SetAsideEntry&) const = default;
};

// What is still to go, as the station's window shows it.
struct OutboxState {
  int queued = 0;             // not set aside, of every kind
  int queued_runs = 0;        // of them, runs: the rest are the jig's records
  QString oldest_queued_utc;  // of those; empty when none
  QString last_reason;        // why the latest try of one of them failed; empty when none
  std::vector<SetAsideEntry> set_aside;

  bool Empty() const { return queued == 0 && set_aside.empty(); }
};

// Queues an entry within the caller's transaction, behind every entry queued before it; one
// queued already (its kind and id) stays as it is, where it is.
Done Queue(QSqlDatabase& database, QueuedKind kind, const QString& id, const QByteArray& body,
           const QString& record_path = {});
// Queues a run, its whole record in the entry.
Done QueueRun(QSqlDatabase& database, const record::RunRecord& record, const QString& record_path);

// Up to `count` queued entries that are not set aside, in the order they were queued.
Expected<std::vector<QueuedEntry>> QueuedEntries(QSqlDatabase& database, int count);
// Every entry that is not set aside, in that order, without its body: what --forward
// --dry-run lists.
Expected<std::vector<QueuedEntry>> QueuedList(QSqlDatabase& database);

// The entry is on the line's store: out of the queue.
Done Dequeue(QSqlDatabase& database, QueuedKind kind, const QString& id);

// A try that failed and leaves the entry queued: counted, with its time and reason.
Done NoteFailedTry(QSqlDatabase& database, QueuedKind kind, const QString& id,
                   const QString& reason);

// The line's store will not take the entry: it waits for a person, and the queue goes on.
Done SetAside(QSqlDatabase& database, QueuedKind kind, const QString& id, const QString& reason);

Expected<OutboxState> OutboxStateOf(QSqlDatabase& database);

}  // namespace kovit::store
