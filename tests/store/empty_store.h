#pragma once

#include <gtest/gtest.h>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <string>

#include "store/results_store.h"

namespace kovit::testing {

// The PostgreSQL server the store's tests run against (tools/test-postgres.sh), or an empty
// address and the reason the PostgreSQL cases are skipped.
inline QString TestPostgres(std::string* why_not) {
#ifdef Q_OS_WIN
  // The Windows Qt has no PostgreSQL driver: a Windows station writes its folder, and the
  // import into the server runs where the server is.
  *why_not = "no PostgreSQL driver in the Windows build";
  return {};
#else
  const QString where = qEnvironmentVariable("KOVIT_TEST_POSTGRES");
  if (where.isEmpty()) *why_not = "no PostgreSQL server: start one with tools/test-postgres.sh";
  return where;
#endif
}

// The PostgreSQL store's tables dropped, so that a test starts from an empty database as a
// SQLite test starts from a new file. (The names are the test's own, not input.)
inline void EmptyTheStore(const QString& where) {
  auto store = store::ResultsStore::Open(where, store::ResultsStore::Mode::kCreate, 0);
  ASSERT_TRUE(store) << store.error().text.toStdString();
  // Every table there is, those of a newer schema than this test knows of included.
  QSqlQuery tables((*store)->Database());
  ASSERT_TRUE(tables.exec("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()"))
      << tables.lastError().text().toStdString();
  QStringList names;
  while (tables.next()) names << tables.value(0).toString();
  QSqlQuery drop((*store)->Database());
  for (const QString& table : names) {
    ASSERT_TRUE(drop.exec(QString("DROP TABLE IF EXISTS \"%1\" CASCADE").arg(table)))
        << drop.lastError().text().toStdString();
  }
}

}  // namespace kovit::testing
