// The board's pages made from a real store (a SQLite file here; the line's PostgreSQL in
// line_board_test.cpp): each kept until the store changes or a station's day turns, and made
// again then.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>

#include "board/page_maker.h"
#include "record/record.h"
#include "store/results_store.h"
#include "tests/store/sample_runs.h"

namespace kovit::board {
namespace {

MadePage Made(PageMaker& maker, const PageAsk& ask, const QDateTime& now) {
  const auto made = maker.Make(ask, now);
  if (const auto* not_made = std::get_if<NotMade>(&made)) {
    ADD_FAILURE() << not_made->why.toStdString();
    return {};
  }
  return std::get<MadePage>(made);
}

TEST(PageMaker, KeepsEachPageUntilTheStoreChangesOrTheDayTurns) {
  QTemporaryDir folder;
  const QString where = folder.filePath("line.sqlite");
  auto writer = store::ResultsStore::Open(where, store::OpenMode::kCreate);
  ASSERT_TRUE(writer) << writer.error().text.toStdString();
  const QDateTime now = QDateTime(QDate(2027, 1, 5), QTime(10, 0), QTimeZone(3 * 3600));
  auto first =
      testing::SampleRun("r1", "KV1-1", "KR1-1", record::Outcome::kPass, now.addSecs(-600));
  first.station = "station-1";
  ASSERT_TRUE((*writer)->Add(first, {}));

  PageMaker maker({where});
  const MadePage line = Made(maker, LineRoute{}, now);
  EXPECT_EQ(line.status, 200);
  EXPECT_NE(line.html.indexOf("station-1"), -1);
  EXPECT_EQ(maker.Made(), 1);
  // Asked again: the same answers, drawn at the new moment.
  const MadePage again = Made(maker, LineRoute{}, now.addSecs(120));
  EXPECT_EQ(maker.Made(), 1);
  EXPECT_EQ(maker.Kept(), 1);
  EXPECT_NE(again.html.indexOf("12 min ago"), -1) << again.html.toStdString();

  // Another program adds a run: the next page is made from the store again.
  auto second =
      testing::SampleRun("r2", "KV1-2", "KR1-2", record::Outcome::kPass, now.addSecs(-60));
  second.station = "station-2";
  ASSERT_TRUE((*writer)->Add(second, {}));
  const MadePage changed = Made(maker, LineRoute{}, now);
  EXPECT_EQ(maker.Made(), 2);
  EXPECT_NE(changed.html.indexOf("station-2"), -1);

  // The stations' day turns at their midnight (UTC+3): made again, though nothing was added.
  Made(maker, LineRoute{}, QDateTime(QDate(2027, 1, 6), QTime(0, 1), QTimeZone(3 * 3600)));
  EXPECT_EQ(maker.Made(), 3);

  // A unit's page, and one of no unit, each kept on its own.
  EXPECT_EQ(Made(maker, UnitRoute{"KV1-1"}, now).status, 200);
  EXPECT_EQ(Made(maker, UnitRoute{"KV1-404"}, now).status, 404);
  EXPECT_EQ(Made(maker, UnitRoute{"KV1-1"}, now).status, 200);
  EXPECT_EQ(maker.Made(), 5);
  EXPECT_EQ(maker.Kept(), 2);
}

// The board never writes to the store it reads, nor makes or upgrades one.
TEST(PageMaker, ReadsAStoreAsItIsAndNeverMakesOne) {
  QTemporaryDir folder;
  PageMaker maker({folder.filePath("none.sqlite")});
  const auto made = maker.Make(LineRoute{}, QDateTime::currentDateTime());
  ASSERT_TRUE(std::holds_alternative<NotMade>(made));
  EXPECT_FALSE(QFile::exists(folder.filePath("none.sqlite")));

  const QString where = folder.filePath("line.sqlite");
  ASSERT_TRUE(store::ResultsStore::Open(where, store::OpenMode::kCreate));
  auto opened = OpenForTheBoard(where, std::chrono::milliseconds(1000));
  ASSERT_TRUE(opened) << opened.error().text.toStdString();
  QSqlQuery write((*opened)->Database());
  EXPECT_FALSE(write.exec("DELETE FROM runs"));
}

}  // namespace
}  // namespace kovit::board
