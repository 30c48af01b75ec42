// The printed page, made from a record and read back as text the way a person reads it.
#include "page/unit_page.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "tests/store/sample_runs.h"
#include "tests/support/run_program.h"

namespace kovit::page {
namespace {

TEST(UnitPage, ShowsTheUnitsTheOutcomeAndEveryStep) {
  if (!QFile::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "no pdftotext (poppler-utils)";
  const production::Fault stuck{production::FaultKind::kStuckAt0, 3, 0, 4, "channel 3 stuck at 0"};
  auto record =
      testing::SampleRun("7d0c1e8a-page", "KV1-A-0042", "KV2-R-0077", production::Outcome::kFail,
                         QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate), {stuck});
  record.result.first_failing_step = 4;
  record.result.steps[3].read = 0x00;  // relay 3 on, input 3 never came
  record.result.steps[3].confirmed = false;
  record.result.steps[3].settle.reset();
  record.result.steps[3].channels[2].read = false;
  record.result.steps[3].channels[2].settle.reset();

  QTemporaryDir folder;
  const QString pdf = folder.filePath("page.pdf");
  const auto bytes = UnitPagePdf(record);
  ASSERT_TRUE(bytes) << bytes.error().text.toStdString();
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(*bytes), bytes->size());
  file.close();
  const auto text = testing::RunProgram("/usr/bin/pdftotext", {"-layout", pdf.toStdString(), "-"});
  ASSERT_EQ(text.exit_status, 0) << text.err;
  // Words as they stand in their rows, however wide the columns.
  std::string page;
  for (const char c : text.out) {
    if (c == ' ' && !page.empty() && page.back() == ' ') continue;
    page += c;
  }
  for (const char* shown :
       {"KV1-A-0042", "KV2-R-0077", "FAIL", "first failing step: 4", "channel 3 stuck at 0",
        "line-1 / Operator", "kovit-production-test", "record 7d0c1e8a-page", "end of report"}) {
    EXPECT_NE(page.find(shown), std::string::npos) << "no '" << shown << "' on the page:\n" << page;
  }
  // The table: a row per step, pattern, expected, read, settle, limit and result.
  for (const char* row :
       {"\n1 00 00 00 8.5 30 pass\n", "\n4 04 04 00 -- 30 FAIL\n", "\n18 FF FF FF 8.5 30 pass\n"}) {
    EXPECT_NE(page.find(row), std::string::npos) << "no row '" << row << "':\n" << page;
  }
}

}  // namespace
}  // namespace kovit::page
