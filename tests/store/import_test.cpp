// kovit-production-test --import: a folder of stations' records into the store, on SQLite
// and on PostgreSQL, as the line's server runs it.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "store/results_store.h"
#include "tests/store/checked.h"
#include "tests/store/empty_store.h"
#include "tests/store/sample_runs.h"
#include "tests/support/run_program.h"

namespace kovit::store {
namespace {

using production::Outcome;

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

class Import : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string why_not;
    where_ = GetParam() ? testing::TestPostgres(&why_not) : folder_.filePath("results.sqlite");
    if (where_.isEmpty()) GTEST_SKIP() << why_not;
    if (GetParam()) testing::EmptyTheStore(where_);
    records_ = folder_.filePath("records");
    QDir().mkpath(records_);
    const QDateTime at = QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate);
    Write(records_ + "/a.json",
          production::RecordJson(testing::SampleRun("id-a", "A1", "R1", Outcome::kPass, at)));
    Write(records_ + "/b.json",
          production::RecordJson(testing::SampleRun("id-b", "A2", "R2", Outcome::kFail, at)));
    Write(records_ + "/torn.json", "{\"format\": \"kovit-production-record\", \"format_ver");
    QByteArray future =
        production::RecordJson(testing::SampleRun("id-c", "A3", "R3", Outcome::kPass, at));
    future.replace("\"format_version\": 2", "\"format_version\": 7");
    Write(records_ + "/future.json", future);
    QByteArray path_in_serial =
        production::RecordJson(testing::SampleRun("id-d", "A4", "R4", Outcome::kPass, at));
    path_in_serial.replace("\"A4\"", "\"../../etc\"");
    Write(records_ + "/sneaky.json", path_in_serial);
  }

  testing::ProgramOutcome Run() {
    return testing::RunProgram(KOVIT_PRODUCTION_TEST, {"--import", records_.toStdString(),
                                                       "--store", where_.toStdString()});
  }

  QTemporaryDir folder_;
  QString where_;
  QString records_;
};

TEST_P(Import, LoadsGoodRecordsOnceAndRefusesTheRestByName) {
  const auto first = Run();
  EXPECT_EQ(first.out, "2 added, 0 already in the store, 3 refused\n") << first.err;
  EXPECT_EQ(first.exit_status, 2);
  EXPECT_NE(first.err.find("torn.json: refused: not valid JSON"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("future.json: refused: format version 7, which this program does not "
                           "know"),
            std::string::npos)
      << first.err;
  EXPECT_NE(first.err.find("sneaky.json: refused: the alarm serial number may hold only"),
            std::string::npos)
      << first.err;

  const auto again = Run();
  EXPECT_EQ(again.out, "0 added, 2 already in the store, 3 refused\n") << again.err;

  auto store = testing::Checked(ResultsStore::Open(where_, ResultsStore::Mode::kExisting));
  ASSERT_TRUE(store);
  const auto history = testing::Checked(store->History("A2"));
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].outcome, "FAIL");
  EXPECT_TRUE(testing::Checked(store->History("../../etc")).empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, Import, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
}  // namespace kovit::store
