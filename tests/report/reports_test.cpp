// The line's reports as values, made from a store the test fills with a day's runs, on a SQLite
// file and on a PostgreSQL database of the test's own. The figures are worked by hand below,
// never taken from the code's own output.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "report/kinds.h"
#include "report/reports.h"
#include "tests/store/checked.h"
#include "tests/store/own_database.h"
#include "tests/store/sample_runs.h"

namespace kovit::report {
namespace {

using record::Fault;
using record::FaultKind;
using record::Outcome;
using testing::Checked;

QDateTime At(const char* local) {
  return QDateTime::fromString(local, Qt::ISODate);
}

Request Between(const QDate& since, const QDate& until,
                std::optional<store::YieldBy> by = std::nullopt) {
  Request request;
  request.since = since;
  request.until = until;
  request.by = by;
  return request;
}

// At station line-1 on jig J1:
//   r1 A1/R1 PASS, r2 A2/R2 FAIL (input 3 stuck), r3 A2/R3 PASS (A2's retest),
//   r4 A4/R4 ERROR after writing, all on 1 December; r5 A5/R5 FAIL (4 and 5 bridged) on the 2nd.
// R2's FAIL is named suspect (a hold of the jig's), A2's too: A2 was tested again, R2 was not.
class Reports : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    QString where = folder_.filePath("results.sqlite");
    if (GetParam()) {
      database_ = std::make_unique<testing::OwnDatabase>("kovit_reports");
      if (!database_->Ready()) GTEST_SKIP() << database_->WhyNot();
      where = database_->Address();
    }
    store_ = Checked(store::ResultsStore::Open(where, store::OpenMode::kCreate));
    ASSERT_TRUE(store_);
    const Fault stuck{FaultKind::kStuckAt0, 3, 0, 4, "channel 3 stuck at 0"};
    const Fault bridge{FaultKind::kBridgedOr, 4, 5, 5, "channels 4 and 5 bridged (wired-OR)"};
    for (auto run :
         {testing::SampleRun("r1", "A1", "R1", Outcome::kPass, At("2026-12-01T08:00:00")),
          testing::SampleRun("r2", "A2", "R2", Outcome::kFail, At("2026-12-01T08:05:00"), {stuck}),
          testing::SampleRun("r3", "A2", "R3", Outcome::kPass, At("2026-12-01T08:10:00")),
          testing::SampleRun("r4", "A4", "R4", Outcome::kError, At("2026-12-01T09:00:00")),
          testing::SampleRun("r5", "A5", "R5", Outcome::kFail, At("2026-12-02T10:00:00"),
                             {bridge})}) {
      run.jig = "J1";
      ASSERT_TRUE(Checked(store_->Add(run, "/records/" + run.id + ".json")) ==
                  store::ResultsStore::Added::kAdded);
    }
    QSqlDatabase database = store_->Database();
    const store::JigHold hold{
        "hold-1", "J1",     store::HoldKind::kAlikeFails, "r2", 3, {}, {}, "stuck_at_0",
        3,        "line-1", "2026-12-01T08:06:00.000Z"};
    ASSERT_TRUE(store::KeepHold(database, hold,
                                {{"r2", record::Side::kAlarm, "A2", "hold-1"},
                                 {"r2", record::Side::kRelay, "R2", "hold-1"}}));
  }

  ReportDocument Made(const char* kind, Request request = {}) {
    if (!request.since.isValid()) request.since = QDate(2026, 12, 1);
    if (!request.until.isValid()) request.until = QDate(2026, 12, 2);
    const Kind* named = KindNamed(kind);
    EXPECT_NE(named, nullptr) << kind;
    if (!named) return {};
    auto made = named->make(*store_, request);
    EXPECT_TRUE(made) << made.error().text.toStdString();
    return made ? *made : ReportDocument{};
  }

  QTemporaryDir folder_;
  std::unique_ptr<testing::OwnDatabase> database_;
  std::unique_ptr<store::ResultsStore> store_;
};

// Units first tested on the 1st: A1 R1 A2 R2 R3 A4 R4 (7). First pass: A1 R1 R3 (3 of 7,
// 0.428571); A2 and R2 first attempted in the suspect r2: without them 3 of 5 = 0.6. By the
// second attempt A2 too (4, 0.571429); at the latest A1 R1 A2 R3 (4). Their attempts: A2 twice,
// the rest once (8), of them A4's and R4's ERROR (0.25). The day's runs: r1 r3 PASS, r2 FAIL,
// r4 ERROR.
TEST_P(Reports, TheYieldAsWorkedByHand) {
  const ReportDocument yield = Made("yield", Between(QDate(2026, 12, 1), QDate(2026, 12, 1)));
  ASSERT_EQ(yield.parts.size(), 1u);
  ASSERT_EQ(yield.parts[0].rows.size(), 1u);
  EXPECT_EQ(yield.parts[0].rows[0],
            (QStringList{"2026-12-01", "line-1", "4", "2", "1", "1", "0", "7", "3", "0.428571", "2",
                         "0.6", "4", "0.571429", "4", "0.571429", "8", "2", "0.25"}));
  // By the jig, the same units in one group.
  const ReportDocument by_jig =
      Made("yield", Between(QDate(2026, 12, 1), QDate(2026, 12, 1), store::YieldBy::kJig));
  ASSERT_EQ(by_jig.parts[0].rows.size(), 1u);
  EXPECT_EQ(by_jig.parts[0].rows[0][1], "J1");
  EXPECT_EQ(by_jig.parts[0].header[1], "jig");
}

// The faults of the two days' attempts: input 3 stuck once, the bridge on 4 and on 5 once
// each: three of one each, by kind then channel, a third of all each. A2's PASS right after its
// FAIL is line-1's retest that found no fault. No run marked a channel marginal.
TEST_P(Reports, TheChannelsAsWorkedByHand) {
  const ReportDocument channels = Made("channels");
  ASSERT_EQ(channels.parts.size(), 3u);
  EXPECT_EQ(channels.parts[0].rows,
            (std::vector<QStringList>{{"bridged_or", "4", "1", "0.333333", "0.333333"},
                                      {"bridged_or", "5", "1", "0.333333", "0.666667"},
                                      {"stuck_at_0", "3", "1", "0.333333", "1"}}));
  EXPECT_TRUE(channels.parts[1].rows.empty());
  EXPECT_EQ(channels.parts[2].rows, (std::vector<QStringList>{{"line-1", "1"}}));
}

TEST_P(Reports, AUnitsHistoryStationsAndSuspects) {
  Request a2;
  a2.serial = "A2";
  const ReportDocument history = Made("history", a2);
  ASSERT_EQ(history.parts[0].rows.size(), 2u);
  EXPECT_EQ(history.parts[0].rows[0][5], "r3");
  EXPECT_EQ(history.parts[0].rows[1][1], "FAIL");
  EXPECT_EQ(history.parts[0].rows[1].back(), "yes") << "the FAIL was an attempt at A2";

  // A serial the store has no run of is no empty history, but said.
  const Kind* history_kind = KindNamed("history");
  Request nope;
  nope.serial = "NOPE";
  const auto none = history_kind->make(*store_, nope);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, kNoSuchUnit);
  EXPECT_EQ(none.error().text, "no run of NOPE is in the store");

  const ReportDocument stations = Made("stations");
  ASSERT_EQ(stations.parts[0].rows.size(), 1u);
  const QStringList& line1 = stations.parts[0].rows[0];
  EXPECT_EQ(line1[0], "line-1");
  EXPECT_EQ(line1[2], "r5");
  EXPECT_EQ(line1[4], "2026-12-02");
  EXPECT_EQ(line1[6], "J1");
  // The hold is the jig's latest row and nothing freed it.
  EXPECT_TRUE(line1[7].startsWith("since 2026-12-01T08:06:00.000Z: Jig J1 is stopped"))
      << line1[7].toStdString();

  // A2 was tested again after its suspect FAIL, R2 was not.
  const ReportDocument suspects = Made("suspects");
  ASSERT_EQ(suspects.parts[0].rows.size(), 1u);
  EXPECT_EQ(suspects.parts[0].rows[0][0], "R2");
  EXPECT_EQ(suspects.parts[0].rows[0][1], "relay");
  EXPECT_EQ(suspects.parts[0].rows[0][5], "r2");
}

// A kind's tables are what --table names, in their order: each report gives them all.
TEST_P(Reports, EachKindMakesTheTablesItNames) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Request request;
    request.serial = "A2";
    request.all = kind.all;
    const ReportDocument made = Made(kind.name, request);
    ASSERT_EQ(made.parts.size(), kind.tables.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, Reports, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
}  // namespace kovit::report
