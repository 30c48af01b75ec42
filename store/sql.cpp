#include "store/sql.h"

#include <QSqlError>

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

QString ByBytes(const QSqlDatabase& database) {
  return IsPostgres(database) ? QString(" COLLATE \"C\"") : QString(" COLLATE BINARY");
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
