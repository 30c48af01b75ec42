#include "store/sql.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace kovit::store {

Error Failed(const QString& doing, const QSqlQuery& query) {
  return Error{doing + ": " + query.lastError().text(), query.lastError().nativeErrorCode()};
}

Error Failed(const QString& doing, const QSqlDatabase& database) {
  return Error{doing + ": " + database.lastError().text(), database.lastError().nativeErrorCode()};
}

bool IsPostgres(const QSqlDatabase& database) {
  return database.driverName() == "QPSQL";
}

Done BeginWriting(QSqlDatabase& database, const QString& doing) {
  if (IsPostgres(database)) {
    if (!database.transaction()) return Failed(doing, database);
    return {};
  }
  // The driver's commit and rollback end it as they would one it began.
  QSqlQuery begin(database);
  if (!begin.exec("BEGIN IMMEDIATE")) return Failed(doing, begin);
  return {};
}

Done Commit(QSqlDatabase& database, const QString& doing) {
  if (IsPostgres(database)) {
    if (database.commit()) return {};
    const Error why = Failed(doing, database);
    database.rollback();
    return why;
  }
  QSqlQuery commit(database);
  if (commit.exec("COMMIT")) return {};
  const Error why = Failed(doing, commit);
  database.rollback();
  return why;
}

QString ByBytes(const QSqlDatabase& database) {
  return IsPostgres(database) ? QString(" COLLATE \"C\"") : QString(" COLLATE BINARY");
}

namespace {

QString Literal(const ReadValue& value) {
  if (const QDate* day = std::get_if<QDate>(&value)) {
    return "'" + day->toString(Qt::ISODate) + "'";
  }
  // In brackets when negative: after a minus in the statement, its sign would begin a comment.
  const qint64 number = std::get<qint64>(value);
  return number < 0 ? "(" + QString::number(number) + ")" : QString::number(number);
}

QVariant Bound(const ReadValue& value) {
  if (const QDate* day = std::get_if<QDate>(&value)) return day->toString(Qt::ISODate);
  return std::get<qint64>(value);
}

}  // namespace

Done ExecReading(QSqlQuery& query, const QString& doing, const QString& sql,
                 const std::vector<ReadValue>& values) {
  if (query.driver()->dbmsType() != QSqlDriver::PostgreSQL) {
    if (!query.prepare(sql)) return Failed(doing, query);
    for (const ReadValue& value : values) query.addBindValue(Bound(value));
    if (!query.exec()) return Failed(doing, query);
    return {};
  }
  QString text;
  text.reserve(sql.size() + 16 * static_cast<qsizetype>(values.size()));
  std::size_t placed = 0;
  bool places_left = false;
  QChar quote;  // the quote of the literal or name the statement is in, if it is in one
  for (const QChar c : sql) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '?') {
      if (placed == values.size()) {
        places_left = true;
        break;
      }
      text += Literal(values[placed++]);
      continue;
    }
    text += c;
  }
  if (places_left || placed != values.size()) {
    return Error{doing + ": the statement's places and its values do not match"};
  }
  if (!query.exec(text)) return Failed(doing, query);
  return {};
}

bool RefusesTheValues(const QString& code) {
  if (code.size() == 5) return code.startsWith("22") || code.startsWith("23");
  // SQLite's primary result codes: SQLITE_TOOBIG, SQLITE_CONSTRAINT, SQLITE_MISMATCH,
  // SQLITE_RANGE; an extended code carries its primary one in its low byte.
  bool number = false;
  const int result = code.toInt(&number) & 0xff;
  return number && (result == 18 || result == 19 || result == 20 || result == 25);
}

}  // namespace kovit::store
