// The printed page, made from a record and read back as text the way a person reads it.
#include "page/unit_page.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTranslator>

#include "tests/store/sample_runs.h"
#include "tests/support/run_program.h"

namespace kovit::page {
namespace {

// The page's text as pdftotext reads it, each run of spaces one space.
std::string PageText(const record::RunRecord& record, const PageHeading& heading = {}) {
  QTemporaryDir folder;
  const QString pdf = folder.filePath("page.pdf");
  const auto bytes = UnitPagePdf(record, heading);
  EXPECT_TRUE(bytes) << bytes.error().text.toStdString();
  if (!bytes) return {};
  QFile file(pdf);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  EXPECT_EQ(file.write(*bytes), bytes->size());
  file.close();
  const auto text = testing::RunProgram("/usr/bin/pdftotext", {"-layout", pdf.toStdString(), "-"});
  EXPECT_EQ(text.exit_status, 0) << text.err;
  std::string page;
  for (const char c : text.out) {
    if (c == ' ' && !page.empty() && page.back() == ' ') continue;
    page += c;
  }
  return page;
}

// The page speaks the station's language: in a Russian station, Russian.
TEST(UnitPage, InTheStationsLanguage) {
  if (!QFile::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "no pdftotext (poppler-utils)";
  QTranslator russian;
  ASSERT_TRUE(russian.load(QLocale(QLocale::Russian), "kovit", "_", ":/i18n"));
  QCoreApplication::installTranslator(&russian);
  const record::Fault stuck{record::FaultKind::kStuckAt0, 3, 0, 4, "channel 3 stuck at 0"};
  auto record =
      testing::SampleRun("7d0c1e8a-ru", "KV1-A-0042", "KV2-R-0077", record::Outcome::kFail,
                         QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate), {stuck});
  const std::string page = PageText(record, {"ООО «Ковит»", "КВТ.468.001"});
  QCoreApplication::removeTranslator(&russian);
  for (const char* shown :
       {"ООО «Ковит»", "КВТ.468.001", "Модуль аварий", "вход 3 залип в 0", "первый несовпавший шаг",
        "Контролёр", "Подпись", "прочитано 1", "конец протокола", "Станция / оператор"}) {
    EXPECT_NE(page.find(shown), std::string::npos) << "no '" << shown << "' on the page:\n" << page;
  }
  for (const char* english : {"Alarm module", "end of report", "stuck at", "Inspector"}) {
    EXPECT_EQ(page.find(english), std::string::npos) << "'" << english << "' in:\n" << page;
  }
}

// A page says only what is known: no empty station and operator line, and no note that
// only the full pattern set has a matrix on a run of the full set.
TEST(UnitPage, LeavesOutWhatIsNotKnown) {
  if (!QFile::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "no pdftotext (poppler-utils)";
  auto record =
      testing::SampleRun("7d0c1e8a-err", "KV1-A-0043", "KV2-R-0078", record::Outcome::kError,
                         QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate));
  record.station.clear();
  record.operator_name.clear();
  record.result.steps.resize(3);
  record.result.error = record::RunError{"step 4", "the alarm module stopped answering", 0};
  const std::string page = PageText(record);
  EXPECT_EQ(page.find("Station / operator"), std::string::npos) << page;
  EXPECT_EQ(page.find("full pattern set only"), std::string::npos) << page;
  EXPECT_NE(page.find("the run ended before every relay's step"), std::string::npos) << page;
}

TEST(UnitPage, ShowsTheUnitsTheOutcomeAndEveryStep) {
  if (!QFile::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "no pdftotext (poppler-utils)";
  const record::Fault stuck{record::FaultKind::kStuckAt0, 3, 0, 4, "channel 3 stuck at 0"};
  auto record =
      testing::SampleRun("7d0c1e8a-page", "KV1-A-0042", "KV2-R-0077", record::Outcome::kFail,
                         QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate), {stuck});
  record.result.first_failing_step = 4;
  record.result.steps[3].read = 0x00;  // relay 3 on, input 3 never came
  record.result.steps[3].confirmed = false;
  record.result.steps[3].settle.reset();
  record.result.steps[3].channels[2].read = false;
  record.result.steps[3].channels[2].settle.reset();

  // Words as they stand in their rows, however wide the columns.
  const std::string page = PageText(record);
  for (const char* shown :
       {"KV1-A-0042", "KV2-R-0077", "FAIL", "first failing step: 4", "input 3 stuck at 0",
        "line-1 / Operator", "kovit-production-test", "record 7d0c1e8a-page", "end of report",
        "Inspector", "Signature", "read 1 read 0 not as expected"}) {
    EXPECT_NE(page.find(shown), std::string::npos) << "no '" << shown << "' on the page:\n" << page;
  }
  // The table: a row per step, pattern, expected, read (also as bits), settle, limit and
  // result.
  for (const char* row :
       {"\n1 00 00 00 00000000 8.5 30 pass\n", "\n4 04 04 00 00000000 -- 30 FAIL\n",
        "\n18 FF FF FF 11111111 8.5 30 pass\n"}) {
    EXPECT_NE(page.find(row), std::string::npos) << "no row '" << row << "':\n" << page;
  }
}

}  // namespace
}  // namespace kovit::page
