// Which failures are the run's own (the store will not take its values) and which the store's;
// a long read's values in their places, on both kinds of store.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>

#include "store/results_store.h"
#include "store/sql.h"
#include "tests/store/checked.h"
#include "tests/store/empty_store.h"

namespace kovit::store {
namespace {

TEST(RefusesTheValues, TellsTheRunsFaultFromTheStores) {
  const struct {
    const char* code;
    bool refused;
  } cases[] = {
      {"23505", true},   // PostgreSQL: a unique key
      {"23514", true},   // PostgreSQL: a CHECK constraint
      {"22001", true},   // PostgreSQL: a value too long
      {"53100", false},  // PostgreSQL: disk full
      {"08006", false},  // PostgreSQL: the connection failed
      {"42501", false},  // PostgreSQL: no privilege
      {"19", true},      // SQLite: a constraint
      {"2067", true},    // SQLite: a unique constraint (extended, 19 in its low byte)
      {"20", true},      // SQLite: a datatype mismatch
      {"13", false},     // SQLite: database or disk is full
      {"5", false},      // SQLite: busy, another writer's lock held too long
      {"10", false},     // SQLite: an I/O error
      {"", false},       // no code: a lost connection, or not the store's at all
  };
  for (const auto& c : cases) EXPECT_EQ(RefusesTheValues(c.code), c.refused) << c.code;
}

// A read's values land in its places as a prepared statement's would: on PostgreSQL they are
// written into the statement, so a '?' in a literal or a name stays as it is, and places
// and values that do not match are a failure, never a statement run with the rest left out.
class ExecReadingTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    QString where = folder_.filePath("results.sqlite");
    if (GetParam()) {
      std::string why_not;
      where = testing::TestPostgres(&why_not);
      if (where.isEmpty()) GTEST_SKIP() << why_not;
    }
    store_ = testing::Checked(ResultsStore::Open(where, ResultsStore::Mode::kCreate));
    ASSERT_TRUE(store_);
  }

  QTemporaryDir folder_;
  std::unique_ptr<ResultsStore> store_;
};

TEST_P(ExecReadingTest, ValuesTakeTheirPlacesAndOnlyThem) {
  const struct {
    const char* sql;
    std::vector<ReadValue> values;
    QStringList row;  // empty: a failure expected
  } cases[] = {
      {"SELECT ?, ?", {QDate(2026, 10, 1), qint64{-7}}, {"2026-10-01", "-7"}},
      {"SELECT '?', ? AS \"a?b\", 'it''s ?', ?",
       {qint64{1}, QDate(2026, 12, 31)},
       {"?", "1", "it's ?", "2026-12-31"}},
      {"SELECT 10-?, 1", {qint64{-7}}, {"17", "1"}},
      {"SELECT ?, ?", {QDate(2026, 10, 1)}, {}},
      {"SELECT ?", {qint64{1}, qint64{2}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    QSqlQuery query(store_->Database());
    const Done read = ExecReading(query, "reading", c.sql, c.values);
    if (c.row.isEmpty()) {
      EXPECT_FALSE(read);
      continue;
    }
    ASSERT_TRUE(read) << read.error().text.toStdString();
    ASSERT_TRUE(query.next());
    QStringList row;
    for (int i = 0; i < c.row.size(); ++i) row << query.value(i).toString();
    EXPECT_EQ(row, c.row);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ExecReadingTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
}  // namespace kovit::store
