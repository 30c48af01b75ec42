// kovit-production-test --page: a unit's page made again from its record, beside the page the
// station printed, which stays as it was, or over it when told to.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "finish/finish_run.h"
#include "finish/record_files.h"
#include "page/unit_page.h"
#include "testkit/run_program.h"
#include "tests/store/sample_runs.h"

namespace kovit::production {
namespace {

using testing::RunProgram;

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string PdfText(const QString& path) {
  const auto text = RunProgram("/usr/bin/pdftotext", {path.toStdString(), "-"});
  EXPECT_EQ(text.exit_status, 0) << text.err;
  return text.out;
}

QStringList Pages(const QString& folder) {
  return QDir(folder).entryList({"*.pdf"}, QDir::Files, QDir::Name);
}

// The station printed a page with its company and part number; the page is made again from
// the record: the station's page stays whole and a new one carries the same heading, unless
// --force replaces the station's page (a stale one here) with it.
TEST(PageCommand, APageMadeAgainKeepsTheStationsPageAndItsHeading) {
  if (!QFile::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "no pdftotext (poppler-utils)";
  auto record = testing::SampleRun("3c1d2e4f-page", "KV1-0007", "KV2-0007", record::Outcome::kPass,
                                   QDateTime::fromString("2026-12-14T09:30:00", Qt::ISODate));
  record.company = "ООО «Ковит» Kovit Ltd";
  record.part_number = "KVT.468.001-02";
  const struct {
    const char* name;
    std::vector<std::string> options;
    bool replaces;
  } cases[] = {
      {"made again beside it", {}, false},
      {"made again with --force", {"--force"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    // The station's records and page, as the station finishes a run.
    const finish::Finished station = finish::FinishRun(record, {folder.path(), "", true, {}});
    ASSERT_TRUE(station.Kept()) << station.failure->text.toStdString();
    if (c.replaces) {
      // A page an older program made without the heading, to be replaced.
      auto bare = record;
      bare.company.clear();
      bare.part_number.clear();
      const auto stale = page::UnitPagePdf(bare);
      ASSERT_TRUE(stale && finish::WriteWhole(station.page, *stale));
    }
    const QByteArray printed = Contents(station.page);
    ASSERT_FALSE(printed.isEmpty());

    std::vector<std::string> arguments{"--page", station.json.toStdString()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    // Made again twice: the second never over the first.
    for (int again = 1; again <= 2; ++again) {
      SCOPED_TRACE(again);
      const auto outcome = RunProgram(KOVIT_PRODUCTION_TEST, arguments);
      ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
      const QString expected =
          c.replaces ? station.page : finish::PagePath(station.json, {}, again);
      EXPECT_EQ(outcome.out, "page: " + expected.toStdString() + "\n");
      const std::string text = PdfText(expected);
      for (const std::string& heading : {record.company, record.part_number}) {
        EXPECT_NE(text.find(heading), std::string::npos) << "no '" << heading << "' in:\n" << text;
      }
      if (c.replaces) {
        EXPECT_TRUE(Contents(station.page) != printed) << "the stale page is still there";
        EXPECT_EQ(Pages(folder.path()), QStringList{QFileInfo(station.page).fileName()});
      } else {
        EXPECT_TRUE(Contents(station.page) == printed) << "the station's page was changed";
        EXPECT_EQ(Pages(folder.path()).size(), again + 1)
            << Pages(folder.path()).join(' ').toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace kovit::production
