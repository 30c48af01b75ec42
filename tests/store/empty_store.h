#pragma once

#include <gtest/gtest.h>
#include <QSqlQuery>
#include <QString>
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
  QSqlQuery drop((*store)->Database());
  for (const char* table : {"measurements", "channel_settles", "steps", "faults", "refusals",
                            "units", "runs", "archived_runs", "outbox", "kovit_schema"}) {
    drop.exec(QString("DROP TABLE IF EXISTS %1 CASCADE").arg(table));
  }
}

}  // namespace kovit::testing
