// The queue for the line's store in a station's store: a run and every record of the jig's it
// leaves (warnings, a hold and its suspect FAILs, a release, a mark) queued in the
// transaction that keeps it, once, in the order they were kept; and a store of the version
// before, whose queue held runs alone and whose marks had no ids, brought up to date.
#include <gtest/gtest.h>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <set>

#include "store/jig_records.h"
#include "store/results_store.h"
#include "tests/store/checked.h"
#include "tests/store/empty_store.h"
#include "tests/store/outbox_of_runs.h"
#include "tests/store/sample_runs.h"

namespace kovit::store {
namespace {

using record::Outcome;
using record::Side;
using testing::Checked;

const QDateTime kAt = QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate);

JigWarningRow Warning(const QString& run_id, int channel) {
  JigWarningRow w{};
  w.run_id = run_id;
  w.channel = channel;
  w.jig = "J1";
  w.measured = record::Measured::kKnownGoodRelay;
  w.module = "R-77";
  w.rule = "one point beyond 3 sigma";
  w.centre_ms = 10.24;
  w.sigma_ms = 0.44;
  w.median_ms = 13;
  w.threshold_ms = 11.74;
  w.module_operations = 1200;
  w.jig_operations = 3400;
  return w;
}

JigHold Hold(const QString& id, const QString& run_id) {
  JigHold hold;
  hold.id = id;
  hold.jig = "J1";
  hold.run_id = run_id;
  hold.channel = 5;
  hold.measured = record::Measured::kKnownGoodRelay;
  hold.module = "R-77";
  hold.station = "S1";
  hold.at_utc = "2026-12-01T09:00:00.000Z";
  return hold;
}

std::vector<QString> Entries(ResultsStore& store) {
  std::vector<QString> shown;
  for (const QueuedEntry& entry : Checked(store.QueuedList())) shown.push_back(entry.Shown());
  return shown;
}

class StationQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = Checked(
        ResultsStore::Open(folder_.filePath("station.sqlite"), ResultsStore::Mode::kCreate));
    ASSERT_TRUE(store_);
    database_ = store_->Database();
  }

  QTemporaryDir folder_;
  std::unique_ptr<ResultsStore> store_;
  QSqlDatabase database_;
};

TEST_F(StationQueue, EachOfTheJigsRecordsIsQueuedOnceBehindWhatCameBefore) {
  const auto run = testing::SampleRun("r1", "A1", "R-77", Outcome::kFail, kAt);
  ASSERT_TRUE(store_->Add(run, "/r1.json", ForLine::kQueue));
  ASSERT_TRUE(KeepJigWarnings(database_, {Warning("r1", 5), Warning("r1", 6)}, ForLine::kQueue));
  ASSERT_TRUE(KeepHold(database_, Hold("h1", "r1"),
                       {{"r0", Side::kAlarm, "A0", "h1"}, {"r1", Side::kAlarm, "A1", "h1"}},
                       ForLine::kQueue));
  ASSERT_TRUE(AddRelease(database_,
                         {"rel-1", "J1", "Engineer", "checked", "S1", "2026-12-01T10:00:00.000Z"},
                         ForLine::kQueue));
  ASSERT_TRUE(store_->MarkJig(
      {"J1", JigMarkKind::kJigServiced, {}, "S1", "2026-12-01T11:00:00.000Z", "m-1"},
      ForLine::kQueue));
  // Kept again, as a second try of the same finish would: nothing is kept or queued twice.
  // A later hold naming a FAIL named already queues only itself and the new one.
  ASSERT_TRUE(KeepJigWarnings(database_, {Warning("r1", 5)}, ForLine::kQueue));
  ASSERT_TRUE(
      KeepHold(database_, Hold("h1", "r1"), {{"r1", Side::kAlarm, "A1", "h1"}}, ForLine::kQueue));
  ASSERT_TRUE(KeepHold(database_, Hold("h2", "r1"),
                       {{"r1", Side::kAlarm, "A1", "h2"}, {"r1", Side::kRelay, "R-77", "h2"}},
                       ForLine::kQueue));
  ASSERT_TRUE(store_->MarkJig(
      {"J1", JigMarkKind::kJigServiced, {}, "S1", "2026-12-01T11:00:00.000Z", "m-1"},
      ForLine::kQueue));
  // Kept without a line: not queued.
  ASSERT_TRUE(KeepJigWarnings(database_, {Warning("r1", 7)}));
  ASSERT_TRUE(
      store_->MarkJig({"J1", JigMarkKind::kJigServiced, {}, "S1", "2026-12-01T12:00Z", {}}));

  EXPECT_EQ(Entries(*store_), (std::vector<QString>{
                                  "run r1",
                                  "jig warning r1/5",
                                  "jig warning r1/6",
                                  "jig hold h1",
                                  "suspect FAIL r0/alarm",
                                  "suspect FAIL r1/alarm",
                                  "jig release rel-1",
                                  "jig mark m-1",
                                  "jig hold h2",
                                  "suspect FAIL r1/relay",
                              }));
  const OutboxState state = Checked(store_->Outbox());
  EXPECT_EQ(state.queued, 10);
  EXPECT_EQ(state.queued_runs, 1);
  // Each entry holds its row whole: what the line's store is given.
  const auto queued = Checked(store_->Queued(10));
  ASSERT_EQ(queued.size(), 10u);
  EXPECT_EQ(queued[3].body, JsonOf(Hold("h1", "r1")));
  EXPECT_EQ(queued[6].body, JsonOf(JigRelease{"rel-1", "J1", "Engineer", "checked", "S1",
                                              "2026-12-01T10:00:00.000Z"}));
  // Out of the queue, an entry leaves the others where they were, and a mark given no id
  // gets one of its own.
  ASSERT_TRUE(store_->Dequeue(QueuedKind::kJigHold, "h1"));
  EXPECT_EQ(Entries(*store_).at(3), "suspect FAIL r0/alarm");
  QSqlQuery ids(database_);
  ASSERT_TRUE(ids.exec("SELECT COUNT(DISTINCT id), COUNT(*) FROM jig_marks WHERE id <> ''"));
  ASSERT_TRUE(ids.next());
  EXPECT_EQ(ids.value(0).toInt(), 2);
  EXPECT_EQ(ids.value(1).toInt(), 2);
}

// Kept and queued, or neither: a queue that cannot take the entry (a full disk, say) leaves the
// jig's record unkept, so that the station's store never holds one the line will not learn.
TEST_F(StationQueue, ARecordThatCannotBeQueuedIsNotKeptEither) {
  const struct {
    QueuedKind kind;
    std::function<Done()> keep;
    const char* table;
  } cases[] = {
      {QueuedKind::kJigMark,
       [&] {
         return store_->MarkJig({"J1", JigMarkKind::kJigServiced, {}, "S1", "2026-12-01", "m"},
                                ForLine::kQueue);
       },
       "jig_marks"},
      {QueuedKind::kJigWarning,
       [&] { return KeepJigWarnings(database_, {Warning("r1", 5)}, ForLine::kQueue); },
       "jig_warnings"},
      {QueuedKind::kJigHold,
       [&] { return KeepHold(database_, Hold("h1", "r1"), {}, ForLine::kQueue); }, "jig_holds"},
      // The hold goes in, and out again with the FAIL it could not queue.
      {QueuedKind::kSuspectFail,
       [&] {
         return KeepHold(database_, Hold("h1", "r1"), {{"r1", Side::kAlarm, "A1", "h1"}},
                         ForLine::kQueue);
       },
       "jig_holds"},
      {QueuedKind::kJigRelease,
       [&] {
         return AddRelease(database_, {"rel", "J1", "Engineer", "checked", "S1", "2026-12-01"},
                           ForLine::kQueue);
       },
       "jig_releases"},
  };
  for (const auto& c : cases) {
    QSqlQuery refuse(database_);
    ASSERT_TRUE(refuse.exec(QString("CREATE TRIGGER queue_full BEFORE INSERT ON outbox "
                                    "WHEN NEW.kind = '%1' BEGIN SELECT RAISE(ABORT, 'database "
                                    "or disk is full'); END")
                                .arg(Name(c.kind))))
        << refuse.lastError().text().toStdString();
    const Done kept = c.keep();
    EXPECT_FALSE(kept) << Name(c.kind);
    if (!kept) {
      EXPECT_TRUE(kept.error().text.contains("disk is full")) << Name(c.kind);
    }
    for (const char* table : {c.table, "suspect_fails", "outbox"}) {
      QSqlQuery count(database_);
      ASSERT_TRUE(count.exec(QString("SELECT COUNT(*) FROM %1").arg(table)));
      ASSERT_TRUE(count.next());
      EXPECT_EQ(count.value(0).toInt(), 0) << Name(c.kind) << ": " << table;
    }
    ASSERT_TRUE(refuse.exec("DROP TRIGGER queue_full"));
  }
}

// A store of version 15: its queue held runs alone, ordered by the time each was queued, and
// its marks had no ids (two of them alike in every column).
class QueueUpgrade : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!GetParam()) {
      where_ = folder_.filePath("station.sqlite");
      return;
    }
    std::string why_not;
    where_ = testing::TestPostgres(&why_not);
    if (where_.isEmpty()) GTEST_SKIP() << why_not;
    testing::EmptyTheStore(where_);
  }

  QTemporaryDir folder_;
  QString where_;
};

TEST_P(QueueUpgrade, KeepsTheQueuedRunsInTheirOrderAndGivesEveryMarkAnId) {
  {
    auto old = Checked(ResultsStore::Open(where_, ResultsStore::Mode::kCreate, 15));
    ASSERT_TRUE(old);
    QSqlQuery fill(old->Database());
    for (const char* sql : {
             "INSERT INTO outbox (run_id, record_json, record_path, queued_utc, attempts, "
             "last_try_utc, last_reason) VALUES ('run-b', '{\"b\":1}', '/b.json', "
             "'2026-12-01T08:00:00.000Z', 2, '2026-12-01T08:05:00.000Z', 'out of reach')",
             "INSERT INTO outbox (run_id, record_json, record_path, queued_utc) VALUES ('run-a', "
             "'{\"a\":1}', '/a.json', '2026-12-01T08:01:00.000Z')",
             "INSERT INTO outbox (run_id, record_json, record_path, queued_utc, set_aside, "
             "set_aside_reason) VALUES ('run-c', '{}', '/c.json', '2026-12-01T07:00:00.000Z', 1, "
             "'value too long')",
             "INSERT INTO outbox (run_id, record_json, record_path, queued_utc) VALUES ('run-0', "
             "'{}', '/0.json', '2026-12-01T08:01:00.000Z')",
             "INSERT INTO jig_marks (jig, kind, module, station, at_utc) VALUES "
             "('J1', 'jig serviced', '', 'S1', '2026-12-01T09:00:00.000Z')",
             "INSERT INTO jig_marks (jig, kind, module, station, at_utc) VALUES "
             "('J1', 'jig serviced', '', 'S1', '2026-12-01T09:00:00.000Z')",
             "INSERT INTO jig_marks (jig, kind, module, station, at_utc) VALUES "
             "('J2', 'known-good module replaced', 'R-78', 'S1', '2026-12-01T10:00:00.000Z')",
         }) {
      ASSERT_TRUE(fill.exec(sql)) << sql << ": " << fill.lastError().text().toStdString();
    }
  }
  auto store = Checked(ResultsStore::Open(where_, ResultsStore::Mode::kCreate));
  ASSERT_TRUE(store);
  // Oldest first, a tie by the run's id, as the queue went before.
  EXPECT_EQ(Entries(*store), (std::vector<QString>{"run run-b", "run run-0", "run run-a"}));
  const auto queued = Checked(store->QueuedList());
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[0].attempts, 2);
  EXPECT_EQ(queued[0].last_reason, "out of reach");
  EXPECT_EQ(queued[0].record_path, "/b.json");
  EXPECT_EQ(Checked(store->Queued(1)).at(0).body, "{\"b\":1}");
  const OutboxState state = Checked(store->Outbox());
  EXPECT_EQ(state.queued_runs, 3);
  EXPECT_EQ(state.set_aside,
            (std::vector<SetAsideEntry>{{QueuedKind::kRun, "run-c", "value too long"}}));
  // A new entry goes behind them.
  ASSERT_TRUE(store->MarkJig(
      {"J1", JigMarkKind::kJigServiced, {}, "S1", "2026-12-02T09:00:00.000Z", "m-new"},
      ForLine::kQueue));
  EXPECT_EQ(Entries(*store).back(), "jig mark m-new");
  QSqlQuery ids(store->Database());
  ASSERT_TRUE(ids.exec("SELECT id FROM jig_marks"));
  std::set<QString> seen;
  int marks = 0;
  while (ids.next()) {
    ++marks;
    EXPECT_FALSE(ids.value(0).toString().isEmpty());
    seen.insert(ids.value(0).toString());
  }
  EXPECT_EQ(marks, 4);
  EXPECT_EQ(seen.size(), 4u) << "two marks alike got one id";
}

INSTANTIATE_TEST_SUITE_P(Backends, QueueUpgrade, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
}  // namespace kovit::store
