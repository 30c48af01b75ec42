#pragma once

#include <gtest/gtest.h>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <set>
#include <string>

#include "store/results_store.h"

namespace kovit::testing {

// The tables of what a station knows of its jigs, each with its columns in one order: what a
// station's store and the line's are compared by.
struct JigTable {
  const char* table;
  const char* columns;
};
inline constexpr JigTable kJigTables[] = {
    {"jig_marks", "id, jig, kind, module, station, at_utc"},
    {"jig_warnings",
     "run_id, channel, jig, measured, module, rule, centre_ms, sigma_ms, median_ms, "
     "threshold_ms, module_operations, jig_operations"},
    {"jig_holds",
     "id, jig, kind, run_id, channel, measured, module, fault_kind, fails, station, at_utc"},
    {"suspect_fails", "run_id, side, serial, hold_id"},
    {"jig_releases", "id, jig, operator_name, reason, station, at_utc"},
};

// A table's rows as text, a column's value each, joined by '|' (a number as six decimals, as
// SQLite and PostgreSQL give it alike), sorted.
inline std::multiset<std::string> Rows(store::ResultsStore& store, const JigTable& table) {
  std::multiset<std::string> rows;
  QSqlQuery query(store.Database());
  EXPECT_TRUE(query.exec(QString("SELECT %1 FROM %2").arg(table.columns, table.table)))
      << table.table << ": " << query.lastError().text().toStdString();
  while (query.next()) {
    QStringList values;
    for (int i = 0; i < query.record().count(); ++i) {
      const QVariant value = query.value(i);
      values << (value.typeId() == QMetaType::Double ? QString::number(value.toDouble(), 'f', 6)
                                                     : value.toString());
    }
    rows.insert(values.join('|').toStdString());
  }
  return rows;
}

}  // namespace kovit::testing
