#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "record/record.h"
#include "store/results_store.h"
#include "testkit/run_program.h"
#include "tests/store/checked.h"
#include "tests/store/own_database.h"

namespace kovit::testing {

// A report of kovit-production-test over runs a test writes as records and imports, on SQLite
// (false) and on a PostgreSQL database of the test's own (true).
class ReportOverRuns : public ::testing::TestWithParam<bool> {
 protected:
  // `database` names the test's own PostgreSQL database.
  void OpenStore(const char* database) {
    if (GetParam()) {
      database_ = std::make_unique<OwnDatabase>(database);
      if (!database_->Ready()) GTEST_SKIP() << database_->WhyNot();
      where_ = database_->Address();
    } else {
      where_ = folder_.filePath("results.sqlite");
    }
    ASSERT_TRUE(Checked(store::ResultsStore::Open(where_, store::OpenMode::kCreate)));
    QDir().mkpath(Records());
  }

  QString Records() const { return folder_.filePath("records"); }

  static void Write(const QString& path, const record::RunRecord& run) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    const QByteArray json = record::RecordJson(run);
    ASSERT_EQ(file.write(json), json.size());
  }

  // Every record written, into the store: what the import said.
  ProgramOutcome Import() {
    return RunProgram(KOVIT_PRODUCTION_TEST,
                      {"--import", Records().toStdString(), "--store", where_.toStdString()});
  }

  // --report `kind` over 2026-12-01.
  ProgramOutcome Report(const std::string& kind, const std::vector<std::string>& more) {
    std::vector<std::string> arguments{"--report", kind,         "--since", "2026-12-01",
                                       "--until",  "2026-12-01", "--store", where_.toStdString()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunProgram(KOVIT_PRODUCTION_TEST, arguments);
  }

  QTemporaryDir folder_;
  std::unique_ptr<OwnDatabase> database_;
  QString where_;
};

}  // namespace kovit::testing
