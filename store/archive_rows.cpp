/*
 * Moves runs between the store's tables and JSON in both directions. Going out, MonthsBefore finds
 * the months that still hold old runs, RunsOfDays reads the rows, and RemoveArchived deletes them,
 * so the reading has to come first. Coming back, AddArchivedRun puts the rows in by column name
 * and works out again what is derived from the steps. The two directions share the archived_runs
 * table: RemoveArchived writes ids into it, and AddArchivedRun consults it so that a run taken out
 * does not return.
 */
#include "store/archive_rows.h"

#include <QJsonValue>
#include <QMap>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "store/channel_settles.h"
#include "store/sql.h"
#include "store/units.h"

namespace kovit::store {

namespace {

// A null column stays in the row as a JSON null, distinct from 0 and from empty text, so that
// ValueFor can bind it as null again when the row comes back.
QJsonValue JsonOf(const QVariant& value) {
  if (value.isNull()) return QJsonValue::Null;
  return QJsonValue::fromVariant(value);
}

QJsonObject RowOf(const QSqlQuery& query) {
  const QSqlRecord record = query.record();
  QJsonObject row;
  for (int i = 0; i < record.count(); ++i) row[record.fieldName(i)] = JsonOf(query.value(i));
  return row;
}

// A JSON value as the column `field` takes it: numbers as whole numbers where the column
// holds them, so that the server is never handed "3.0" for an integer.
QVariant ValueFor(const QSqlField& field, const QJsonValue& value) {
  // The null carries the column's own type, because a driver may need to know the type of a value
  // it binds even when there is none.
  if (value.isNull() || value.isUndefined()) return QVariant(field.metaType());
  if (value.isDouble()) {
    // JSON has one kind of number, so the column decides: 3 read back for an integer column is
    // bound as the whole number 3, for a floating-point column as the double 3.0.
    switch (field.metaType().id()) {
      case QMetaType::Int:
      case QMetaType::LongLong:
      case QMetaType::UInt:
      case QMetaType::ULongLong:
      case QMetaType::Short:
        return QVariant(static_cast<qlonglong>(value.toInteger()));
      default:
        return QVariant(value.toDouble());
    }
  }
  return value.toVariant();
}

// One row into `table`, by the names the archive gives; a name that is not one of the
// table's columns is refused, never put into the SQL.
Expected<int> InsertRow(QSqlDatabase& database, const QString& table, const QJsonObject& row,
                        const QString& suffix) {
  // The table's columns are asked of the database, so a row may leave some out and they take their
  // defaults. A table the database does not know gives an empty record, and the row's first name
  // is then refused.
  const QSqlRecord columns = database.record(table);
  QStringList names;
  QStringList places;
  QVariantList values;
  for (auto it = row.begin(); it != row.end(); ++it) {
    const int index = columns.indexOf(it.key());
    if (index < 0) {
      return Error{QString("the archive gives %1 a column '%2' the store's table does not have")
                       .arg(table, it.key())};
    }
    // The name comes from the table's record and not from the archive's key, so no text of the
    // archive reaches the statement. Names, places and values grow together, which keeps the n-th
    // value under the n-th column.
    names << columns.fieldName(index);
    places << "?";
    values << ValueFor(columns.field(index), it.value());
  }
  QSqlQuery insert(database);
  const QString doing = "cannot add an archived row to " + table;
  if (!insert.prepare(QString("INSERT INTO %1 (%2) VALUES (%3)%4")
                          .arg(table, names.join(", "), places.join(", "), suffix))) {
    return Failed(doing, insert);
  }
  for (const QVariant& value : values) insert.addBindValue(value);
  if (!insert.exec()) return Failed(doing, insert);
  // With an ON CONFLICT DO NOTHING suffix this is 0 when the row was already there; AddArchivedRun
  // tells a new run from a known one by it.
  return insert.numRowsAffected();
}

}  // namespace

// ISO dates sort as text in date order, so the comparison works on strings and the first seven
// characters are the month. The month of `before` itself can be listed: with 2024-03-15, a run of
// 2024-03-10 gives "2024-03".
Expected<QStringList> MonthsBefore(QSqlDatabase& database, const QDate& before) {
  QSqlQuery query(database);
  if (!query.prepare("SELECT DISTINCT substr(started_day, 1, 7) FROM runs WHERE started_day < ? "
                     "ORDER BY 1")) {
    return Failed("cannot find the months to archive", query);
  }
  query.addBindValue(before.toString(Qt::ISODate));
  if (!query.exec()) return Failed("cannot find the months to archive", query);
  QStringList months;
  while (query.next()) months << query.value(0).toString();
  return months;
}

// Three reads, one a table, joined in memory by run id. The end day is excluded, so a whole month
// is asked for as its first day and the first day of the next month, and neighbouring ranges share
// no run.
Expected<QJsonArray> RunsOfDays(QSqlDatabase& database, const QDate& first_day,
                                const QDate& end_day) {
  const QString first = first_day.toString(Qt::ISODate);
  const QString end = end_day.toString(Qt::ISODate);
  const QString doing = "cannot read the runs of " + first;
  // The rows of one table for those days' runs, in the order of its key.
  const auto rows = [&](const QString& sql) -> Expected<std::vector<QJsonObject>> {
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) return Failed(doing, query);
    query.addBindValue(first);
    query.addBindValue(end);
    if (!query.exec()) return Failed(doing, query);
    std::vector<QJsonObject> found;
    while (query.next()) found.push_back(RowOf(query));
    // next() returns false at the end of the rows and on an error alike; without this check a read
    // that broke off would pass for a complete one, and the archive would lack rows.
    if (query.lastError().isValid()) return Failed(doing, query);
    return found;
  };
  // Both places of %1 take the table's name and %2 its ordering column, so the statement picks the
  // children by their run's day, not by a date of their own.
  const QString of_month =
      " JOIN runs ON runs.id = %1.run_id WHERE runs.started_day >= ? AND "
      "runs.started_day < ? ORDER BY %1.run_id, %1.%2";
  const auto runs = rows(
      "SELECT * FROM runs WHERE started_day >= ? AND started_day < ? ORDER BY started_utc, id");
  if (!runs) return runs.error();
  const auto steps = rows("SELECT steps.* FROM steps" + of_month.arg("steps", "step_index"));
  if (!steps) return steps.error();
  const auto faults = rows("SELECT faults.* FROM faults" + of_month.arg("faults", "ordinal"));
  if (!faults) return faults.error();
  QMap<QString, QJsonArray> steps_of;
  for (const QJsonObject& step : *steps) steps_of[step["run_id"].toString()].append(step);
  QMap<QString, QJsonArray> faults_of;
  for (const QJsonObject& fault : *faults) faults_of[fault["run_id"].toString()].append(fault);
  QJsonArray out;
  for (const QJsonObject& run : *runs) {
    const QString id = run["id"].toString();
    // value() gives an empty array for an id not in the map, so a run without faults still carries
    // a "faults" key.
    out.append(
        QJsonObject{{"runs", run}, {"steps", steps_of.value(id)}, {"faults", faults_of.value(id)}});
  }
  return out;
}

// The ids are recorded before the deletes because the deletes choose their rows through
// archived_runs. They cover each id in that table, not just those of this call.
Done RemoveArchived(QSqlDatabase& database, const QMap<QString, QString>& archive_of) {
  const QString doing = "cannot take the archived runs out of the store";
  if (const Done begun = BeginWriting(database, doing); !begun) return begun;
  // Each failure after the transaction has begun must leave through here; a plain return would
  // keep the transaction open on the connection.
  const auto rollback = [&](Error why) -> Done {
    database.rollback();
    return why;
  };
  QSqlQuery keep(database);
  // An id recorded earlier keeps the archive name it was first given.
  if (!keep.prepare("INSERT INTO archived_runs (id, archive) VALUES (?, ?) "
                    "ON CONFLICT (id) DO NOTHING")) {
    return rollback(Failed(doing, keep));
  }
  for (auto it = archive_of.begin(); it != archive_of.end(); ++it) {
    keep.addBindValue(it.key());
    keep.addBindValue(it.value());
    if (!keep.exec()) return rollback(Failed(doing, keep));
  }
  // Children first: the steps and faults refer to their runs.
  for (const char* remove : {"DELETE FROM channel_settles WHERE run_id IN "
                             "(SELECT id FROM archived_runs)",
                             "DELETE FROM faults WHERE run_id IN (SELECT id FROM archived_runs)",
                             "DELETE FROM steps WHERE run_id IN (SELECT id FROM archived_runs)",
                             "DELETE FROM runs WHERE id IN (SELECT id FROM archived_runs)"}) {
    QSqlQuery query(database);
    if (!query.exec(remove)) return rollback(Failed(doing, query));
  }
  if (!database.commit()) return rollback(Error{doing + ": " + database.lastError().text()});
  return {};
}

// Several statements with no transaction of their own: on an error the rows already added stay
// until the caller rolls back. The run goes in before its children, which refer to it.
Expected<Added> AddArchivedRun(QSqlDatabase& database, const QJsonObject& run) {
  const QJsonObject row = run["runs"].toObject();
  const QString id = row["id"].toString();
  if (id.isEmpty()) return Error{"the archive holds a run without an id"};
  const auto archived = IsArchived(database, id);
  if (!archived) return archived.error();
  // A run archived out of this store has no row in runs, so the insert below would not notice it;
  // it has to be asked for first.
  if (*archived) return Added::kAlreadyThere;
  // Derived from the steps, made again as the run was when it first went in: an archive from
  // before the runs kept their channels has none, and what one has is the same.
  std::vector<PackedStep> steps;
  for (const QJsonValue& step : run["steps"].toArray()) {
    const QJsonObject columns = step.toObject();
    steps.push_back({columns["expected"].toInt(), columns["channel_settle_us"].toString(),
                     columns["channel_settled_after_us"].toString(),
                     columns["channel_results"].toString()});
  }
  const std::vector<ChannelSettle> settles = ChannelSettlesOf(steps);
  // A copy takes the derived columns, while `row` stays as the archive gave it for the attempts
  // below.
  QJsonObject own = row;
  const RunChannelBounds bounds = RunChannelBoundsOf(settles);
  for (const auto& [column, value] : {std::pair{"channel_earliest_us", bounds.earliest_us},
                                      std::pair{"channel_latest_us", bounds.latest_us}}) {
    if (settles.empty()) {
      // A run without steps has no bounds: the columns are left out of the insert, whatever the
      // archive held, instead of being written as empty text.
      own.remove(column);
    } else {
      own[column] = value;
    }
  }
  own["marginal_channels"] = bounds.marginal_channels;
  const auto inserted = InsertRow(database, "runs", own, " ON CONFLICT (id) DO NOTHING");
  if (!inserted) return inserted.error();
  // Leaving here keeps the steps, settles and unit counts from being added a second time for a run
  // the store already has.
  if (*inserted == 0) return Added::kAlreadyThere;
  for (const QString& table : {QString("steps"), QString("faults")}) {
    for (const QJsonValue& child : run[table].toArray()) {
      // The child's own run_id is what gets inserted, so a mismatch would hang the step or fault
      // on another run.
      if (child.toObject()["run_id"].toString() != id) {
        return Error{QString("the archive's run %1 holds %2 of another run").arg(id, table)};
      }
      const auto added = InsertRow(database, table, child.toObject(), "");
      if (!added) return added.error();
    }
  }
  // Derived from the steps, never archived.
  if (const Done added = AddChannelSettles(database, id, settles); !added) return added.error();
  // Counted in the units table as the run was where it came from: by the attempt flags its
  // row carries, worked out when it first went in.
  std::vector<UnitAttempt> attempts;
  for (const record::Side side : {record::Side::kAlarm, record::Side::kRelay}) {
    const bool alarm = side == record::Side::kAlarm;
    // A run can count for both modules, for one or for neither; each side takes its own serial and
    // revision and shares the rest.
    if (row[alarm ? "alarm_attempt" : "relay_attempt"].toInt() != 1) continue;
    attempts.push_back({row[alarm ? "alarm_serial" : "relay_serial"].toString(), side,
                        row["started_utc"].toString(), id, row["station"].toString(),
                        row["jig"].toString(), row["lot"].toString(),
                        row[alarm ? "alarm_revision" : "relay_revision"].toString(),
                        row["operator_name"].toString(),
                        record::Named<record::Outcome>(row["outcome"].toString().toStdString())
                            .value_or(record::Outcome::kError),
                        row["started_day"].toString()});
  }
  if (const Done counted = CountAttempts(database, attempts); !counted) return counted.error();
  return Added::kAdded;
}

}  // namespace kovit::store
