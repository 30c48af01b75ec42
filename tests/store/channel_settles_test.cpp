// The table channel_settles: a row per run and channel, kept with the run, filled by the
// upgrade from the steps a version-8 store kept, and aggregated by plain SQL; on a SQLite
// file and on a PostgreSQL database of the test's own.
#include <gtest/gtest.h>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <memory>

#include "record/patterns.h"
#include "store/channel_settles.h"
#include "store/results_store.h"
#include "tests/store/checked.h"
#include "tests/store/outbox_of_runs.h"
#include "tests/store/own_database.h"
#include "tests/store/sample_runs.h"

namespace kovit::store {
namespace {

using namespace std::chrono;
using record::ChannelVerdict;
using record::Outcome;

// Whether step `i` (0-based) of the full set moves input `c` (0-based): its relay's bit
// differs from the step before's, every relay off before the first.
bool Moves(std::size_t i, int c) {
  const auto patterns = record::Patterns(record::PatternSet::kFull);
  const int before = i == 0 ? 0 : patterns[i - 1];
  return ((patterns[i] ^ before) >> c & 1) != 0;
}

void SetChannel(record::StepResult& step, int channel, std::optional<int> after_us,
                std::optional<int> settle_us, ChannelVerdict verdict) {
  auto& m = step.channels[channel - 1];
  m.settled_after = after_us ? std::optional(microseconds(*after_us)) : std::nullopt;
  m.settle = settle_us ? std::optional(microseconds(*settle_us)) : std::nullopt;
  m.verdict = verdict;
}

// A run whose channels each show one way the table reads the steps (every other channel as
// SampleRun has it: 7.4 to 8.5 ms in every step, passing).
record::RunRecord ShowingRun(const QString& id, const QDateTime& at) {
  auto run = testing::SampleRun(id, "A1", "R1", Outcome::kFail, at);
  auto& steps = run.result.steps;
  std::vector<std::size_t> moving[8];
  for (std::size_t i = 0; i < steps.size(); ++i) {
    for (int c = 0; c < 8; ++c) {
      if (Moves(i, c)) moving[c].push_back(i);
    }
  }
  // 1: its slowest earliest bound among the steps that moved it, with that step's latest.
  SetChannel(steps[moving[0][1]], 1, 12300, 13100, ChannelVerdict::kPass);
  SetChannel(steps[moving[0][2]], 1, 11000, 19000, ChannelVerdict::kPass);
  // 2: a late bound in a step that left it where it was is none of its settle time.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (!Moves(i, 1)) {
      SetChannel(steps[i], 2, 29000, 29500, ChannelVerdict::kPass);
      break;
    }
  }
  // 3: marked marginal once.
  SetChannel(steps[moving[2][0]], 3, 25000, 26200, ChannelVerdict::kMarginal);
  // 4: slow once and marginal in another step: slow stands for the run, still marked.
  SetChannel(steps[moving[3][0]], 4, 31000, 32000, ChannelVerdict::kSlow);
  SetChannel(steps[moving[3][1]], 4, 24500, 25500, ChannelVerdict::kMarginal);
  // 5: never settled: it reads wrong throughout.
  for (auto& step : steps) SetChannel(step, 5, std::nullopt, std::nullopt, ChannelVerdict::kWrong);
  // 7: stuck: wrong in the step that asked it to move away, and already where the others asked
  // it to be (0 ms). Its row keeps what it read; the run's own columns, which capability and
  // the charts read, give it no settle time.
  SetChannel(steps[moving[6][0]], 7, std::nullopt, std::nullopt, ChannelVerdict::kWrong);
  for (std::size_t i = 1; i < moving[6].size(); ++i) {
    SetChannel(steps[moving[6][i]], 7, 0, 120, ChannelVerdict::kPass);
  }
  // 8: chattered past the settle limit until the step's 300 ms ran out, in one step that moved
  // it: its row keeps its last bounce; the run's own columns give it no settle time either.
  SetChannel(steps[moving[7][1]], 8, 299900, 300000, ChannelVerdict::kChattering);
  return run;
}

// The rows as "channel earliest latest verdict marginal", NULL shown as "-".
std::vector<std::string> Rows(ResultsStore& store, const QString& run_id) {
  QSqlQuery query(store.Database());
  EXPECT_TRUE(
      query.prepare("SELECT channel, earliest_ms, latest_ms, verdict, marginal "
                    "FROM channel_settles WHERE run_id = ? ORDER BY channel"));
  query.addBindValue(run_id);
  EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
  std::vector<std::string> rows;
  const auto ms = [](const QVariant& v) {
    return v.isNull() ? QString("-") : QString::number(v.toDouble(), 'f', 1);
  };
  while (query.next()) {
    rows.push_back(QString("%1 %2 %3 %4 %5")
                       .arg(query.value(0).toInt())
                       .arg(ms(query.value(1)), ms(query.value(2)), query.value(3).toString())
                       .arg(query.value(4).toInt())
                       .toStdString());
  }
  return rows;
}

// The run's own copy: "earliest | latest | marginal bits", none as "null".
std::string OwnColumns(ResultsStore& store, const QString& run_id) {
  QSqlQuery query(store.Database());
  EXPECT_TRUE(
      query.prepare("SELECT channel_earliest_us, channel_latest_us, marginal_channels "
                    "FROM runs WHERE id = ?"));
  query.addBindValue(run_id);
  EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
  if (!query.next()) return "no run";
  const auto text = [](const QVariant& v) { return v.isNull() ? QString("null") : v.toString(); };
  return QString("%1 | %2 | %3")
      .arg(text(query.value(0)), text(query.value(1)), text(query.value(2)))
      .toStdString();
}

// The showing run's own columns: channel 5 never settled, channel 7 read wrong, channel 8
// chattered.
constexpr const char* kShowsColumns =
    "12300,7400,25000,31000,,7400,, | 13100,8500,26200,32000,,8500,, | 12";

class ChannelSettles : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      for (auto& database : databases_) {
        database = std::make_unique<testing::OwnDatabase>("kovit_settles");
        if (!database->Ready()) GTEST_SKIP() << database->WhyNot();
      }
    }
  }
  QString Store(int n) const {
    return GetParam() ? databases_[n]->Address() : folder_.filePath(QString("s%1.sqlite").arg(n));
  }
  std::unique_ptr<ResultsStore> Open(int n) {
    return testing::Checked(ResultsStore::Open(Store(n), OpenMode::kCreate));
  }
  // Runs on two jigs, an ERROR without steps among them.
  static std::vector<record::RunRecord> Runs() {
    const auto at = [](int minute) {
      return QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate).addSecs(60 * minute);
    };
    std::vector<record::RunRecord> runs{ShowingRun("shows", at(0))};
    for (int n = 0; n < 4; ++n) {
      auto run =
          testing::SampleRun(QString("plain-%1").arg(n), "A2", "R2", Outcome::kPass, at(n + 1));
      run.jig = n < 2 ? "J1" : "J2";
      for (auto& step : run.result.steps) {
        SetChannel(step, 3, 20000 + 2000 * n, 21000 + 2000 * n,
                   n == 3 ? ChannelVerdict::kMarginal : ChannelVerdict::kPass);
      }
      runs.push_back(run);
    }
    auto error = testing::SampleRun("no-steps", "A3", "R3", Outcome::kError, at(9));
    error.result.steps.clear();
    runs.push_back(error);
    return runs;
  }

  QTemporaryDir folder_;
  std::unique_ptr<testing::OwnDatabase> databases_[2];
};

TEST_P(ChannelSettles, GoInWithTheRun) {
  auto store = Open(0);
  for (const auto& run : Runs())
    ASSERT_TRUE(testing::Checked(store->Add(run, "")) == Added::kAdded);
  EXPECT_EQ(Rows(*store, "shows"), (std::vector<std::string>{
                                       "1 12.3 13.1 pass 0",
                                       "2 7.4 8.5 pass 0",
                                       "3 25.0 26.2 marginal 1",
                                       "4 31.0 32.0 slow 1",
                                       "5 - - fail 0",
                                       "6 7.4 8.5 pass 0",
                                       "7 0.0 0.1 fail 0",
                                       "8 299.9 300.0 chatter 0",
                                   }));
  EXPECT_TRUE(Rows(*store, "no-steps").empty());
  // The same in the run's own row, which the month's reports read, but for the stuck channel
  // and the chattering one.
  EXPECT_EQ(OwnColumns(*store, "shows"), kShowsColumns);
  EXPECT_EQ(OwnColumns(*store, "no-steps"), "null | null | 0");
}

// A version-8 store's runs get the same rows from the upgrade as the runs added fresh.
TEST_P(ChannelSettles, TheUpgradeFillsThemAsAddingDoes) {
  std::vector<std::string> fresh;
  {
    auto store = Open(0);
    for (const auto& run : Runs()) ASSERT_TRUE(store->Add(run, ""));
    for (const auto& run : Runs()) {
      for (const auto& row : Rows(*store, run.id))
        fresh.push_back(run.id.toStdString() + " " + row);
      fresh.push_back(run.id.toStdString() + " " + OwnColumns(*store, run.id));
    }
  }
  ASSERT_EQ(fresh.size(), 5u * 8 + Runs().size());
  // Version 8 as a version-8 program left it, with its runs and steps: the runs added by
  // this one, what versions 9 to 12 add taken away again.
  {
    auto store = Open(1);
    for (const auto& run : Runs()) ASSERT_TRUE(store->Add(run, ""));
    QSqlQuery back(store->Database());
    for (const char* statement :
         {"DROP INDEX units_failed_by_latest", "DROP INDEX unpassed_runs_by_day",
          "DROP INDEX marginal_runs_by_day", "DROP INDEX alarm_attempts_in_order",
          "DROP INDEX relay_attempts_in_order",
          "CREATE INDEX alarm_attempts_in_order ON runs (alarm_serial, started_utc, id, outcome) "
          "WHERE alarm_attempt = 1",
          "CREATE INDEX relay_attempts_in_order ON runs (relay_serial, started_utc, id, outcome) "
          "WHERE relay_attempt = 1",
          "DROP TABLE channel_settles", "DROP TABLE jig_marks", "DROP TABLE jig_warnings",
          "DROP TABLE jig_holds", "DROP TABLE jig_releases", "DROP TABLE suspect_fails",
          "DROP INDEX reference_passes_by_jig", "DROP INDEX runs_by_alarm_serial_in_order",
          "DROP INDEX runs_by_relay_serial_in_order", "DROP INDEX runs_by_jig_and_start",
          "CREATE INDEX runs_by_alarm_serial_and_start ON runs (alarm_serial, started_utc)",
          "CREATE INDEX runs_by_relay_serial_and_start ON runs (relay_serial, started_utc)",
          "ALTER TABLE runs DROP COLUMN channel_earliest_us",
          "ALTER TABLE runs DROP COLUMN channel_latest_us",
          "ALTER TABLE runs DROP COLUMN marginal_channels",
          // The queue as version 8 made it: runs alone, by their ids.
          "DROP TABLE outbox", testing::kOutboxOfRuns, testing::kOutboxOfRunsInOrder,
          "UPDATE kovit_schema SET version = 8"}) {
      ASSERT_TRUE(back.exec(statement)) << back.lastError().text().toStdString();
    }
  }
  auto upgraded = Open(1);
  EXPECT_EQ(testing::Checked(upgraded->SchemaVersion()), ResultsStore::kSchemaVersion);
  std::vector<std::string> filled;
  for (const auto& run : Runs()) {
    for (const auto& row : Rows(*upgraded, run.id))
      filled.push_back(run.id.toStdString() + " " + row);
    filled.push_back(run.id.toStdString() + " " + OwnColumns(*upgraded, run.id));
  }
  EXPECT_EQ(filled, fresh);
}

// A version-12 store kept a channel that read wrong in the run's own columns as if it had
// settled (the stuck channel 7 at 0 ms, the fastest of all), and a version-14 store a channel
// that chattered (channel 8's last bounce at 299.9 ms, the slowest of all); the upgrades take
// them out again, and leave every other run's columns as they were.
TEST_P(ChannelSettles, TheUpgradesTakeOutAChannelThatIsNoSettleTime) {
  const struct {
    int version;
    const char* earliest;
    const char* latest;
  } cases[] = {
      {12, "12300,7400,25000,31000,,7400,0,299900", "13100,8500,26200,32000,,8500,120,300000"},
      {14, "12300,7400,25000,31000,,7400,,299900", "13100,8500,26200,32000,,8500,,300000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    {
      auto store = Open(c.version == 12 ? 0 : 1);
      for (const auto& run : Runs()) ASSERT_TRUE(store->Add(run, ""));
      QSqlQuery back(store->Database());
      QStringList statements{
          QString("UPDATE runs SET channel_earliest_us = '%1', channel_latest_us = '%2' WHERE "
                  "id = 'shows'")
              .arg(c.earliest, c.latest),
          "UPDATE runs SET channel_earliest_us = '1,2,3,4,5,6,7,8' WHERE id = 'plain-1'"};
      // What version 14 adds, taken away again from a store of before it.
      if (c.version < 14) {
        statements << "DROP TABLE jig_holds"
                   << "DROP TABLE jig_releases"
                   << "DROP TABLE suspect_fails"
                   << "DROP INDEX reference_passes_by_jig";
      }
      // What version 16 adds: the queue of runs alone, marks without their ids.
      statements << "DROP INDEX jig_marks_by_id"
                 << "ALTER TABLE jig_marks DROP COLUMN id"
                 << "DROP TABLE outbox" << testing::kOutboxOfRuns << testing::kOutboxOfRunsInOrder;
      statements << QString("UPDATE kovit_schema SET version = %1").arg(c.version);
      for (const QString& statement : statements) {
        ASSERT_TRUE(back.exec(statement)) << back.lastError().text().toStdString();
      }
    }
    auto upgraded = Open(c.version == 12 ? 0 : 1);
    EXPECT_EQ(testing::Checked(upgraded->SchemaVersion()), ResultsStore::kSchemaVersion);
    EXPECT_EQ(OwnColumns(*upgraded, "shows"), kShowsColumns);
    // A run without such a channel is not touched (its rows would give 20000).
    EXPECT_EQ(OwnColumns(*upgraded, "plain-1").substr(0, 16), "1,2,3,4,5,6,7,8 ");
  }
}

// Filled a page of runs at a time, and within a page twenty runs a statement: 45 runs read 30
// at a time meet a full statement, runs left over, and a second page.
TEST_P(ChannelSettles, FillingGoesByPages) {
  auto store = Open(0);
  const QDateTime at = QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate);
  for (int n = 0; n < 45; ++n) {
    auto run = n % 9 == 0 ? ShowingRun(QString("run-%1").arg(n, 2, 10, QChar('0')), at)
                          : testing::SampleRun(QString("run-%1").arg(n, 2, 10, QChar('0')), "A",
                                               "R", Outcome::kPass, at.addSecs(60 * n));
    for (auto& step : run.result.steps) {
      SetChannel(step, 6, 7000 + 100 * n, 8000 + 100 * n, ChannelVerdict::kPass);
    }
    ASSERT_TRUE(testing::Checked(store->Add(run, "")) == Added::kAdded);
  }
  std::vector<std::string> added;
  for (int n = 0; n < 45; ++n) {
    for (const auto& row : Rows(*store, QString("run-%1").arg(n, 2, 10, QChar('0')))) {
      added.push_back(row);
    }
  }
  ASSERT_EQ(added.size(), 45u * 8);
  QSqlDatabase database = store->Database();
  QSqlQuery empty(database);
  ASSERT_TRUE(empty.exec("DELETE FROM channel_settles")) << empty.lastError().text().toStdString();
  ASSERT_TRUE(FillChannelSettles(database, 30));
  std::vector<std::string> filled;
  for (int n = 0; n < 45; ++n) {
    for (const auto& row : Rows(*store, QString("run-%1").arg(n, 2, 10, QChar('0')))) {
      filled.push_back(row);
    }
  }
  EXPECT_EQ(filled, added);
}

// What a quality engineer's own query asks: per jig, channel 3's runs, mean settle time and
// marginal runs, joined to runs alone. Worked by hand: J1 has plain-0 and plain-1 at 20 and
// 22 ms (mean 21), J2 plain-2 and plain-3 at 24 and 26 ms (mean 25, one marginal); the
// showing run (no jig) 25 ms, marginal.
TEST_P(ChannelSettles, PlainSqlAggregatesThem) {
  auto store = Open(0);
  for (const auto& run : Runs()) ASSERT_TRUE(store->Add(run, ""));
  QSqlQuery query(store->Database());
  ASSERT_TRUE(query.prepare(
      "SELECT COALESCE(r.jig, ''), COUNT(*), AVG(c.earliest_ms), SUM(c.marginal) "
      "FROM channel_settles c JOIN runs r ON r.id = c.run_id "
      "WHERE c.channel = ? AND r.started_day BETWEEN ? AND ? GROUP BY COALESCE(r.jig, '') "
      "ORDER BY 1"));
  query.addBindValue(3);
  query.addBindValue("2026-12-01");
  query.addBindValue("2026-12-31");
  ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
  std::vector<std::string> rows;
  while (query.next()) {
    rows.push_back(QString("%1 %2 %3 %4")
                       .arg(query.value(0).toString())
                       .arg(query.value(1).toInt())
                       .arg(query.value(2).toDouble(), 0, 'f', 1)
                       .arg(query.value(3).toInt())
                       .toStdString());
  }
  EXPECT_EQ(rows, (std::vector<std::string>{" 1 25.0 1", "J1 2 21.0 0", "J2 2 25.0 1"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, ChannelSettles, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

// The run's own packed bounds read back as they were written: a place per channel, none where
// empty or not a number, whatever follows the eighth left alone.
TEST(ChannelsMsOf, ReadsEachPlaceAsRunChannelBoundsOfWroteIt) {
  struct Case {
    const char* packed;
    std::vector<std::optional<double>> first_three;
  };
  const std::vector<Case> cases{
      {"7400,8500,12345", {7.4, 8.5, 12.345}},
      {",7400,", {std::nullopt, 7.4, std::nullopt}},
      {"", {std::nullopt, std::nullopt, std::nullopt}},
      {"-500,1x,0", {-0.5, std::nullopt, 0.0}},
      {"1,2,3,4,5,6,7,8,9", {0.001, 0.002, 0.003}},
  };
  for (const Case& c : cases) {
    const ChannelsMs read = ChannelsMsOf(c.packed);
    for (std::size_t i = 0; i < c.first_three.size(); ++i) {
      EXPECT_EQ(read[i], c.first_three[i]) << c.packed << " place " << i;
    }
  }
  std::vector<ChannelSettle> channels;
  for (int c = 1; c <= protocol::kChannels; ++c) {
    channels.push_back({c, c == 5 ? std::nullopt : std::optional<double>(c * 1.25), 9.5, "pass",
                        c == 2 || c == 8});
  }
  const RunChannelBounds bounds = RunChannelBoundsOf(channels);
  EXPECT_EQ(bounds.marginal_channels, 0b10000010);
  const ChannelsMs earliest = ChannelsMsOf(bounds.earliest_us);
  for (int c = 1; c <= protocol::kChannels; ++c) {
    EXPECT_EQ(earliest[c - 1], channels[c - 1].earliest_ms) << "channel " << c;
  }
}

}  // namespace
}  // namespace kovit::store
