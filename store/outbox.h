#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

#include "record/expected.h"
#include "record/run_record.h"

namespace kovit::store {

// The runs a station kept that are not yet on the line's store, in the station's own store:
// each with its record's JSON, so that forwarding needs no records folder, and what became
// of the tries so far. A run the line's store refused is set aside with the reason, and the
// runs behind it go on.
struct QueuedRun {
  QString run_id;
  QByteArray record_json;
  QString record_path;
  QString queued_utc;
};

struct SetAsideRun {
  QString run_id;
  QString reason;
};

// What is still to go, as the station's window shows it.
struct OutboxState {
  int queued = 0;             // not set aside
  QString oldest_queued_utc;  // of those; empty when none
  QString last_reason;        // why the latest try of one of them failed; empty when none
  std::vector<SetAsideRun> set_aside;

  bool Empty() const { return queued == 0 && set_aside.empty(); }
};

// Queues a run within the caller's transaction; a run queued already stays as it is.
Done QueueRun(QSqlDatabase& database, const record::RunRecord& record, const QString& record_path);

// Up to `count` queued runs that are not set aside, oldest first.
Expected<std::vector<QueuedRun>> QueuedRuns(QSqlDatabase& database, int count);

// The run is on the line's store: out of the queue.
Done Dequeue(QSqlDatabase& database, const QString& run_id);

// A try that failed and leaves the run queued: counted, with its time and reason.
Done NoteFailedTry(QSqlDatabase& database, const QString& run_id, const QString& reason);

// The line's store will not take the run: it waits for a person, and the queue goes on.
Done SetAside(QSqlDatabase& database, const QString& run_id, const QString& reason);

Expected<OutboxState> OutboxStateOf(QSqlDatabase& database);

}  // namespace kovit::store
