/*
 * Holds the runs that wait for the line's store as rows of one outbox table and moves them through
 * it. QueueRun adds a row with the record's JSON, and QueuedRuns hands the waiting rows out oldest
 * first. What came of sending one is then written back: Dequeue deletes the row, NoteFailedTry
 * leaves it waiting, and SetAside keeps it but hides it from QueuedRuns. The set_aside column is
 * what divides waiting rows from parked ones, and OutboxStateOf sums up both. No function here
 * begins a transaction, so each joins whatever the caller has open.
 */
#include "store/outbox.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "record/record.h"
#include "store/sql.h"

namespace kovit::store {

namespace {

// UTC text of a fixed width, down to the millisecond, so it sorts as time does even as plain text;
// the oldest-first order and MIN(queued_utc) lean on that.
QString NowUtc() {
  return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// One statement with its values bound, checked.
Done Exec(QSqlDatabase& database, const QString& doing, const char* sql,
          const std::vector<QVariant>& values) {
  QSqlQuery query(database);
  if (!query.prepare(sql)) return Failed(doing, query);
  // Values fill the ? marks by position, so callers list them in the order the marks stand in
  // their SQL.
  for (const QVariant& value : values) query.addBindValue(value);
  if (!query.exec()) return Failed(doing, query);
  return {};
}

}  // namespace

Done QueueRun(QSqlDatabase& database, const record::RunRecord& record, const QString& record_path) {
  // A conflict on run_id still counts as success, and the row keeps its first queued_utc, its
  // tries and its set_aside mark.
  return Exec(database, "cannot queue run " + record.id + " for the line's store",
              "INSERT INTO outbox (run_id, record_json, record_path, queued_utc) "
              "VALUES (?, ?, ?, ?) ON CONFLICT (run_id) DO NOTHING",
              {record.id, QString::fromUtf8(record::RecordJson(record)), record_path, NowUtc()});
}

Expected<std::vector<QueuedRun>> QueuedRuns(QSqlDatabase& database, int count) {
  const QString doing = "cannot read the runs queued for the line's store";
  QSqlQuery query(database);
  // Rows are read once, front to back, so the query need not hold on to those already passed, each
  // with a whole record in it.
  query.setForwardOnly(true);
  if (!query.prepare("SELECT run_id, record_json, record_path, queued_utc FROM outbox "
                     "WHERE set_aside = 0 ORDER BY queued_utc, run_id LIMIT ?")) {
    return Failed(doing, query);
  }
  query.addBindValue(count);
  if (!query.exec()) return Failed(doing, query);
  std::vector<QueuedRun> runs;
  while (query.next()) {
    runs.push_back({query.value(0).toString(), query.value(1).toString().toUtf8(),
                    query.value(2).toString(), query.value(3).toString()});
  }
  // next() returns false at the end and on a failure alike; without this check a read that broke
  // off would pass for a shorter queue.
  if (query.lastError().isValid()) return Failed(doing, query);
  return runs;
}

Done Dequeue(QSqlDatabase& database, const QString& run_id) {
  return Exec(database, "cannot take run " + run_id + " out of the queue for the line's store",
              "DELETE FROM outbox WHERE run_id = ?", {run_id});
}

Done NoteFailedTry(QSqlDatabase& database, const QString& run_id, const QString& reason) {
  // queued_utc stays as it was, so the run keeps its place at the front for the next try. A run_id
  // not in the table changes no row and is no error.
  return Exec(database, "cannot note a try of run " + run_id,
              "UPDATE outbox SET attempts = attempts + 1, last_try_utc = ?, last_reason = ? "
              "WHERE run_id = ?",
              {NowUtc(), reason, run_id});
}

Done SetAside(QSqlDatabase& database, const QString& run_id, const QString& reason) {
  // The reason is bound twice, for last_reason and for set_aside_reason, which OutboxStateOf reads
  // for parked runs.
  return Exec(database, "cannot set run " + run_id + " aside",
              "UPDATE outbox SET attempts = attempts + 1, last_try_utc = ?, last_reason = ?, "
              "set_aside = 1, set_aside_reason = ? WHERE run_id = ?",
              {NowUtc(), reason, reason, run_id});
}

Expected<OutboxState> OutboxStateOf(QSqlDatabase& database) {
  const QString doing = "cannot read the queue for the line's store";
  OutboxState state;
  QSqlQuery queued(database);
  // An aggregate without GROUP BY gives one row even over no runs, so a missing row is a failure;
  // with none waiting the count is 0 and the null MIN becomes an empty string.
  if (!queued.exec("SELECT COUNT(*), MIN(queued_utc) FROM outbox WHERE set_aside = 0") ||
      !queued.next()) {
    return Failed(doing, queued);
  }
  state.queued = queued.value(0).toInt();
  state.oldest_queued_utc = queued.value(1).toString();
  QSqlQuery reason(database);
  if (!reason.exec("SELECT last_reason FROM outbox WHERE set_aside = 0 AND last_try_utc IS NOT "
                   "NULL ORDER BY last_try_utc DESC LIMIT 1")) {
    return Failed(doing, reason);
  }
  // No row means that no waiting run was tried yet, and last_reason stays empty.
  if (reason.next()) state.last_reason = reason.value(0).toString();
  QSqlQuery aside(database);
  if (!aside.exec("SELECT run_id, set_aside_reason FROM outbox WHERE set_aside = 1 "
                  "ORDER BY queued_utc, run_id")) {
    return Failed(doing, aside);
  }
  while (aside.next()) {
    state.set_aside.push_back({aside.value(0).toString(), aside.value(1).toString()});
  }
  return state;
}

}  // namespace kovit::store
