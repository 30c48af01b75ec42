#pragma once

#include <gtest/gtest.h>
#include <QSqlQuery>
#include <QString>

#include "store/results_store.h"

namespace kovit::testing {

// The PostgreSQL store's tables dropped, so that a test starts from an empty database as a
// SQLite test starts from a new file. (The names are the test's own, not input.)
inline void EmptyTheStore(const QString& where) {
  QString problem;
  auto store = store::ResultsStore::Open(where, &problem, 0);
  ASSERT_TRUE(store) << problem.toStdString();
  QSqlQuery drop(store->Database());
  for (const char* table : {"measurements", "steps", "faults", "runs", "kovit_schema"}) {
    drop.exec(QString("DROP TABLE IF EXISTS %1 CASCADE").arg(table));
  }
}

}  // namespace kovit::testing
