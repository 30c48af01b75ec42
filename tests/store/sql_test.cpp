// Which failures are the run's own (the store will not take its values) and which the store's.
#include <gtest/gtest.h>

#include "store/sql.h"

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

}  // namespace
}  // namespace kovit::store
