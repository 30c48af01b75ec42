#pragma once

#include <gtest/gtest.h>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <vector>

namespace kovit::testing {

// A query's rows as text, NULL shown as "<null>", for comparing two stores' tables; a query
// that fails fails the test with the driver's reason.
inline std::vector<QStringList> QueryRows(const QSqlDatabase& database, const QString& sql) {
  QSqlQuery query(database);
  if (!query.exec(sql)) {
    ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
    return {};
  }
  std::vector<QStringList> rows;
  while (query.next()) {
    QStringList row;
    for (int c = 0; c < query.record().count(); ++c) {
      row << (query.value(c).isNull() ? QString("<null>") : query.value(c).toString());
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace kovit::testing
