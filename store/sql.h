#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <variant>
#include <vector>

#include "record/expected.h"

namespace kovit::store {

// What was being done, and the driver's reason it could not be.
Error Failed(const QString& doing, const QSqlQuery& query);
Error Failed(const QString& doing, const QSqlDatabase& database);

bool IsPostgres(const QSqlDatabase& database);

// Begins a transaction that will write. On SQLite it takes the file's write lock at once
// (BEGIN IMMEDIATE), so that a second program adding to the same file waits the driver's busy
// time-out for it; begun plainly, two transactions that both read first cannot both write, and
// one fails at once with "database is locked". `doing` names the work in the error.
Done BeginWriting(QSqlDatabase& database, const QString& doing);

// Commits what BeginWriting began; on failure, why, with the driver's code (SQLite's own
// commit says no code: a full disk must still read as one) and the transaction rolled back.
Done Commit(QSqlDatabase& database, const QString& doing);

// Texts compared by their bytes (" COLLATE \"C\"" on PostgreSQL, " COLLATE BINARY" on SQLite,
// its own default): for an ORDER BY of texts that only group and order runs, where a server's
// language-aware collation would cost a month's report most of its time and order nothing
// better.
QString ByBytes(const QSqlDatabase& database);

// A value a read's statement is run with: a day or a whole number, the program's own.
using ReadValue = std::variant<QDate, qint64>;

// Runs `sql` for a read of many rows, its places ('?') standing for `values` in order. On
// PostgreSQL the values are written into the statement's text: the driver runs a prepared
// statement as SQL's EXECUTE, which the server runs to its end and keeps whole (on disk past
// its working memory) before the first row leaves it, where a plain statement streams its rows
// as it reads them (a month's runs: a tenth of a second sooner). Only days (digits and dashes)
// and numbers are written in, so nothing from outside can change what the statement does.
Done ExecReading(QSqlQuery& query, const QString& doing, const QString& sql,
                 const std::vector<ReadValue>& values);

// Whether a failure's code (PostgreSQL's SQLSTATE, or SQLite's result code) says that the store
// will not take the values of what was being added: a value (SQLSTATE class 22; SQLite's
// mismatch, too big, out of range) or a constraint (class 23; SQLite's constraint). Anything
// else (a full disk, a lost connection, a lock held too long) is the store's, not the run's.
bool RefusesTheValues(const QString& code);

// A column of a table the store fills: its name, and how its value comes from a `Row`. A
// table of them makes the INSERT and its bound values together, so that a column and its
// value cannot drift apart.
template <class Row>
struct Column {
  const char* name;
  std::function<QVariant(const Row&)> value;
};

// "INSERT INTO table (a, b, c) VALUES (?, ?, ?)" for those columns, with as many rows of
// places as `rows` asks.
template <class Row>
QString InsertInto(const char* table, const std::vector<Column<Row>>& columns, int rows = 1) {
  QStringList names;
  QStringList places;
  for (const Column<Row>& column : columns) {
    names << column.name;
    places << "?";
  }
  const QString row = "(" + places.join(", ") + ")";
  QStringList values;
  for (int r = 0; r < rows; ++r) values << row;
  return QString("INSERT INTO %1 (%2) VALUES %3").arg(table, names.join(", "), values.join(", "));
}

template <class Row>
void BindRow(QSqlQuery& query, const std::vector<Column<Row>>& columns, const Row& row) {
  for (const Column<Row>& column : columns) query.addBindValue(column.value(row));
}

}  // namespace kovit::store
