// The benchmark's line store, made in SQL by the rule its runs follow: its units table must be
// what the store's own upkeep makes of those runs, or the yield it times would be a fiction.
#include "bench/generated_store.h"

#include <gtest/gtest.h>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include "store/results_store.h"
#include "store/units.h"
#include "tests/store/query_rows.h"

namespace kovit::bench {
namespace {

std::vector<QStringList> UnitsTable(QSqlDatabase& database) {
  return testing::QueryRows(database, "SELECT * FROM units ORDER BY serial, side");
}

TEST(GeneratedLineStore, ItsUnitsAreWhatItsRunsMake) {
  QTemporaryDir folder;
  auto store =
      store::ResultsStore::Open(folder.filePath("line.sqlite"), store::ResultsStore::Mode::kCreate);
  ASSERT_TRUE(store) << store.error().text.toStdString();
  QSqlDatabase database = (*store)->Database();
  // Enough runs for every case of the rule: retests, ERRORs, aborted runs, two lots.
  std::string failure;
  ASSERT_TRUE(GenerateLineStore(database, 41000, "2025-01-02", "2025-01-02", failure)) << failure;
  const auto generated = UnitsTable(database);
  ASSERT_GT(generated.size(), 70000u);

  QSqlQuery empty(database);
  ASSERT_TRUE(empty.exec("DELETE FROM units")) << empty.lastError().text().toStdString();
  const Done filled = store::FillUnitsFromRuns(database);
  ASSERT_TRUE(filled) << filled.error().text.toStdString();
  const auto from_runs = UnitsTable(database);
  ASSERT_EQ(generated.size(), from_runs.size());
  for (std::size_t r = 0; r < generated.size(); ++r) {
    ASSERT_EQ(generated[r], from_runs[r]) << generated[r].join(" | ").toStdString() << "\nagainst\n"
                                          << from_runs[r].join(" | ").toStdString();
  }
  QSqlQuery steps(database);
  ASSERT_TRUE(steps.exec("SELECT COUNT(*) FROM steps") && steps.next());
  EXPECT_EQ(steps.value(0).toInt(), 18 * 24 * 60);  // one day's runs, 18 steps each
  // Every run's eight channels, channel 3 read wrong in each failed run, as the store names it;
  // so the failed runs' own columns give channel 3 no settle time.
  QSqlQuery channels(database);
  ASSERT_TRUE(channels.exec("SELECT COUNT(*), SUM(CASE WHEN verdict = 'fail' THEN 1 ELSE 0 END), "
                            "MIN(earliest_ms), MAX(earliest_ms) FROM channel_settles") &&
              channels.next());
  EXPECT_EQ(channels.value(0).toInt(), 41000 * 8);
  EXPECT_EQ(channels.value(1).toInt(), 41000 / 20);
  EXPECT_DOUBLE_EQ(channels.value(2).toDouble(), 7.4);
  EXPECT_DOUBLE_EQ(channels.value(3).toDouble(), 7.9);
  QSqlQuery own(database);
  ASSERT_TRUE(own.exec("SELECT COUNT(*) FROM runs WHERE channel_earliest_us LIKE '%,%,,%'") &&
              own.next());
  EXPECT_EQ(own.value(0).toInt(), 41000 / 20);
}

}  // namespace
}  // namespace kovit::bench
