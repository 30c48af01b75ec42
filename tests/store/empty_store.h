#pragma once

#include <gtest/gtest.h>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <string>

#include "store/results_store.h"
#ifndef Q_OS_WIN
#include "testkit/test_server.h"
#endif

namespace kovit::testing {

// The PostgreSQL server the store's tests run against (testkit/test_server.h), or an empty
// address and the reason the PostgreSQL cases are skipped. A server the suite's run started
// that cannot be reached fails the case.
inline QString TestPostgres(std::string* why_not) {
#ifdef Q_OS_WIN
  // The Windows Qt has no PostgreSQL driver: a Windows station writes its folder, and the
  // import into the server runs where the server is.
  *why_not = "no PostgreSQL driver in the Windows build";
  return {};
#else
  const TestServer server = FindTestServer();
  if (server.missing) ADD_FAILURE() << server.why_not;
  *why_not = server.why_not;
  return server.address;
#endif
}

// SQL as the test server's superuser (testkit/test_server.h): its output, or false with the
// reason. Never on Windows, which has no server to test on.
inline bool AsTestSuperuser(const QString& database, const QString& sql, std::string* output) {
#ifdef Q_OS_WIN
  Q_UNUSED(database);
  Q_UNUSED(sql);
  *output = "no PostgreSQL driver in the Windows build";
  return false;
#else
  return AsSuperuser(database, sql, output);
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
