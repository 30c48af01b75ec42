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

}  // namespace kovit::store
