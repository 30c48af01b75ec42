/*
 * Keeps a station's queue for the line's store in the outbox table, where one row per kind and
 * item id carries the body to forward. Queue and QueueRun append a row, QueuedEntries reads rows
 * back in seq order, and Dequeue, NoteFailedTry or SetAside then records how the forwarding went.
 * The writes go through Exec, and none of them opens a transaction, so the caller decides what is
 * committed together. The set_aside flag splits the table: rows with 0 are still to go, rows with
 * 1 wait for a person.
 */
#include "store/outbox.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <array>
#include <limits>

#include "record/record.h"
#include "store/sql.h"

namespace kovit::store {

namespace {

// QueuedKindNamed searches this list, so a kind added to the enum has to be added here too.
// Without it Queue would still write the kind's name, but Entries would refuse the row on reading
// it back.
constexpr std::array kKinds = {QueuedKind::kRun,         QueuedKind::kJigMark,
                               QueuedKind::kJigWarning,  QueuedKind::kJigHold,
                               QueuedKind::kSuspectFail, QueuedKind::kJigRelease};

// UTC text of one fixed layout sorts as text in time order, which MIN(queued_utc) and ORDER BY
// last_try_utc in OutboxStateOf rely on.
QString NowUtc() {
  return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// One statement with its values bound, checked.
Done Exec(QSqlDatabase& database, const QString& doing, const char* sql,
          const std::vector<QVariant>& values) {
  QSqlQuery query(database);
  if (!query.prepare(sql)) return Failed(doing, query);
  // Values are bound by position, so each caller lists them in the order of the question marks in
  // its SQL.
  for (const QVariant& value : values) query.addBindValue(value);
  if (!query.exec()) return Failed(doing, query);
  return {};
}

QString Shown(QueuedKind kind, const QString& id) {
  return QString("%1 %2").arg(Name(kind), id);
}

// Without bodies a constant takes the body's column, so the positions read below stay the same and
// no run's record is loaded just to list it.
Expected<std::vector<QueuedEntry>> Entries(QSqlDatabase& database, bool with_body, int count) {
  const QString doing = "cannot read what is queued for the line's store";
  QSqlQuery query(database);
  query.setForwardOnly(true);
  const QString body = with_body ? "body" : "''";
  if (!query.prepare("SELECT kind, item_id, " + body +
                     ", record_path, queued_utc, attempts, last_reason FROM outbox "
                     "WHERE set_aside = 0 ORDER BY seq LIMIT ?")) {
    return Failed(doing, query);
  }
  query.addBindValue(count);
  if (!query.exec()) return Failed(doing, query);
  std::vector<QueuedEntry> entries;
  while (query.next()) {
    const auto kind = QueuedKindNamed(query.value(0).toString());
    // An entry of a kind this program does not know (a newer one queued it) stays queued.
    if (!kind) {
      return Error{QString("%1: an entry of the kind '%2', which this program does not know")
                       .arg(doing, query.value(0).toString())};
    }
    entries.push_back({*kind, query.value(1).toString(), query.value(2).toString().toUtf8(),
                       query.value(3).toString(), query.value(4).toString(), query.value(5).toInt(),
                       query.value(6).toString()});
  }
  // next() returns false both at the end and when a fetch breaks off; without this check a partial
  // list would pass for the whole queue.
  if (query.lastError().isValid()) return Failed(doing, query);
  return entries;
}

}  // namespace

const char* Name(QueuedKind kind) {
  switch (kind) {
    case QueuedKind::kRun:
      return "run";
    case QueuedKind::kJigMark:
      return "jig mark";
    case QueuedKind::kJigWarning:
      return "jig warning";
    case QueuedKind::kJigHold:
      return "jig hold";
    case QueuedKind::kSuspectFail:
      return "suspect FAIL";
    case QueuedKind::kJigRelease:
      return "jig release";
  }
  return "run";
}

std::optional<QueuedKind> QueuedKindNamed(const QString& name) {
  for (const QueuedKind kind : kKinds) {
    if (name == Name(kind)) return kind;
  }
  return std::nullopt;
}

QString QueuedEntry::Shown() const {
  // The qualifier is needed: inside the class the member Shown hides the function of that name in
  // the namespace.
  return store::Shown(kind, id);
}

QString SetAsideEntry::Shown() const {
  return store::Shown(kind, id);
}

// The next seq is one above the highest of all rows, set-aside ones included: 1, 2 and 5 give 6,
// and an empty table gives 1 through COALESCE. The WHERE 1 = 1 keeps SQLite's parser from reading
// ON CONFLICT as a join condition of the FROM. An entry queued already makes this succeed without
// a change, so its body, its count of tries and a set-aside mark all stay.
Done Queue(QSqlDatabase& database, QueuedKind kind, const QString& id, const QByteArray& body,
           const QString& record_path) {
  // Behind the last entry there is: the caller's transaction holds the store's write lock, so
  // no other entry takes the same place. A place freed at the end of the queue may be taken
  // again, which changes no order among the entries still to go.
  return Exec(database, QString("cannot queue the %1 for the line's store").arg(Shown(kind, id)),
              "INSERT INTO outbox (seq, kind, item_id, body, record_path, queued_utc) "
              "SELECT COALESCE(MAX(seq), 0) + 1, ?, ?, ?, ?, ? FROM outbox WHERE 1 = 1 "
              "ON CONFLICT (kind, item_id) DO NOTHING",
              {QString(Name(kind)), id, QString::fromUtf8(body), record_path, NowUtc()});
}

Done QueueRun(QSqlDatabase& database, const record::RunRecord& record, const QString& record_path) {
  return Queue(database, QueuedKind::kRun, record.id, record::RecordJson(record), record_path);
}

Expected<std::vector<QueuedEntry>> QueuedEntries(QSqlDatabase& database, int count) {
  return Entries(database, true, count);
}

Expected<std::vector<QueuedEntry>> QueuedList(QSqlDatabase& database) {
  return Entries(database, false, std::numeric_limits<int>::max());
}

Done Dequeue(QSqlDatabase& database, QueuedKind kind, const QString& id) {
  return Exec(database,
              "cannot take the " + Shown(kind, id) + " out of the queue for the line's store",
              "DELETE FROM outbox WHERE kind = ? AND item_id = ?", {QString(Name(kind)), id});
}

// The row keeps its seq, so after a failed try the entry is still ahead of those queued later and
// is read first again.
Done NoteFailedTry(QSqlDatabase& database, QueuedKind kind, const QString& id,
                   const QString& reason) {
  return Exec(database, "cannot note a try of the " + Shown(kind, id),
              "UPDATE outbox SET attempts = attempts + 1, last_try_utc = ?, last_reason = ? "
              "WHERE kind = ? AND item_id = ?",
              {NowUtc(), reason, QString(Name(kind)), id});
}

// The refusal counts as a try as well. The reason is bound twice, once as the latest try's and
// once as the lasting reason for setting aside.
Done SetAside(QSqlDatabase& database, QueuedKind kind, const QString& id, const QString& reason) {
  return Exec(database, "cannot set the " + Shown(kind, id) + " aside",
              "UPDATE outbox SET attempts = attempts + 1, last_try_utc = ?, last_reason = ?, "
              "set_aside = 1, set_aside_reason = ? WHERE kind = ? AND item_id = ?",
              {NowUtc(), reason, reason, QString(Name(kind)), id});
}

Expected<OutboxState> OutboxStateOf(QSqlDatabase& database) {
  const QString doing = "cannot read the queue for the line's store";
  OutboxState state;
  QSqlQuery queued(database);
  if (!queued.prepare("SELECT COUNT(*), MIN(queued_utc), "
                      "COALESCE(SUM(CASE WHEN kind = ? THEN 1 ELSE 0 END), 0) "
                      "FROM outbox WHERE set_aside = 0")) {
    return Failed(doing, queued);
  }
  queued.addBindValue(QString(Name(QueuedKind::kRun)));
  // An aggregate without GROUP BY gives one row even for an empty table, so a missing row here is
  // a failure and not an empty queue. With nothing queued, MIN is NULL and becomes an empty
  // string, and COALESCE turns the NULL sum into 0.
  if (!queued.exec() || !queued.next()) return Failed(doing, queued);
  state.queued = queued.value(0).toInt();
  state.oldest_queued_utc = queued.value(1).toString();
  state.queued_runs = queued.value(2).toInt();
  QSqlQuery reason(database);
  if (!reason.exec("SELECT last_reason FROM outbox WHERE set_aside = 0 AND last_try_utc IS NOT "
                   "NULL ORDER BY last_try_utc DESC LIMIT 1")) {
    return Failed(doing, reason);
  }
  if (reason.next()) state.last_reason = reason.value(0).toString();
  QSqlQuery aside(database);
  if (!aside.exec("SELECT kind, item_id, set_aside_reason FROM outbox WHERE set_aside = 1 "
                  "ORDER BY seq")) {
    return Failed(doing, aside);
  }
  while (aside.next()) {
    // A kind this program does not know is listed as a run here, where Entries returns an error
    // for it, so the rest of the state can still be shown.
    state.set_aside.push_back(
        {QueuedKindNamed(aside.value(0).toString()).value_or(QueuedKind::kRun),
         aside.value(1).toString(), aside.value(2).toString()});
  }
  return state;
}

}  // namespace kovit::store
