// The units table, on a real SQLite file and on a real PostgreSQL server: a row per unit kept
// as its attempts go in, in whatever order they arrive, that says what the runs say.
#include <gtest/gtest.h>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <random>
#include <thread>

#include "store/results_store.h"
#include "store/run_rows.h"
#include "tests/store/checked.h"
#include "tests/store/empty_store.h"
#include "tests/store/query_rows.h"
#include "tests/store/sample_runs.h"

namespace kovit::store {
namespace {

using record::KnownGood;
using record::Outcome;
using testing::Checked;
using testing::SampleRun;

enum class Backend { kSqlite, kPostgres };

class UnitsTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::kSqlite) return;
    std::string why_not;
    server_ = testing::TestPostgres(&why_not);
    if (server_.isEmpty()) GTEST_SKIP() << why_not;
  }

  // An empty store for each case of a table.
  std::unique_ptr<ResultsStore> OpenEmpty(int up_to = ResultsStore::kSchemaVersion) {
    if (GetParam() == Backend::kPostgres) {
      testing::EmptyTheStore(server_);
      return Checked(ResultsStore::Open(server_, ResultsStore::Mode::kCreate, up_to));
    }
    return Checked(ResultsStore::Open(folder_.filePath(QString("store-%1.sqlite").arg(++stores_)),
                                      ResultsStore::Mode::kCreate, up_to));
  }

  QTemporaryDir folder_;
  QString server_;
  int stores_ = 0;
};

QDateTime At(const char* local) {
  return QDateTime::fromString(local, Qt::ISODate);
}

// A run as the cases below name it.
struct UnitRun {
  const char* id;
  const char* alarm;
  const char* relay;
  Outcome outcome;
  const char* started;  // local time, +03:00
  const char* station = "line-1";
  const char* jig = "jig-1";
  const char* lot = "lot-1";
  const char* operator_name = "Operator";
  const char* alarm_revision = "B";
  const char* relay_revision = "C";
  KnownGood known_good = KnownGood::kNone;
  bool reference = false;
};

record::RunRecord RecordOf(const UnitRun& r) {
  auto run = SampleRun(r.id, r.alarm, r.relay, r.outcome,
                       QDateTime::fromString(QString(r.started) + "+03:00", Qt::ISODate));
  run.station = r.station;
  run.jig = r.jig;
  run.lot = r.lot;
  run.operator_name = r.operator_name;
  run.alarm_revision = r.alarm_revision;
  run.relay_revision = r.relay_revision;
  run.known_good = r.known_good;
  run.reference = r.reference;
  return run;
}

void AddAll(ResultsStore& store, const std::vector<UnitRun>& runs) {
  for (const UnitRun& r : runs) {
    ASSERT_EQ(Checked(store.Add(RecordOf(r), "")), ResultsStore::Added::kAdded) << r.id;
  }
}

// Rows of a query as text, a null shown as such: what two stores are compared by.
std::vector<QStringList> Rows(ResultsStore& store, const QString& sql) {
  return testing::QueryRows(store.Database(), sql);
}

std::vector<QStringList> UnitsTable(ResultsStore& store) {
  return Rows(store, "SELECT * FROM units ORDER BY serial, side");
}

std::string Shown(const std::vector<QStringList>& rows) {
  std::string text;
  for (const QStringList& row : rows) text += row.join(" | ").toStdString() + "\n";
  return text;
}

// What the units table must hold, worked out from the runs by plain SQL of its own: each
// unit's first, second and latest attempt by start and id, and its counts.
std::vector<QStringList> UnitsFromTheRuns(ResultsStore& store) {
  QString sql;
  for (const char* side : {"alarm", "relay"}) {
    const QString attempts =
        QString("FROM runs a WHERE a.%1_serial = u.serial AND a.%1_attempt = 1").arg(side);
    if (!sql.isEmpty()) sql += " UNION ALL ";
    sql += QString(
               "SELECT u.serial, '%1' AS side,"
               " (SELECT a.id %2 ORDER BY a.started_utc, a.id LIMIT 1),"
               " (SELECT a.id %2 ORDER BY a.started_utc, a.id LIMIT 1 OFFSET 1),"
               " (SELECT a.id %2 ORDER BY a.started_utc DESC, a.id DESC LIMIT 1),"
               " COUNT(*), SUM(CASE WHEN u.outcome = 'FAIL' THEN 1 ELSE 0 END),"
               " SUM(CASE WHEN u.outcome = 'ERROR' THEN 1 ELSE 0 END)"
               " FROM (SELECT %1_serial AS serial, outcome FROM runs WHERE %1_attempt = 1) u"
               " GROUP BY u.serial")
               .arg(side, attempts);
  }
  return Rows(store, "SELECT * FROM (" + sql + ") expected ORDER BY 1, 2");
}

// The units table's ids and counts, in the same shape, and every attempt's facts in it
// checked against its run.
std::vector<QStringList> UnitsKept(ResultsStore& store) {
  for (const char* place : {"first", "second", "latest"}) {
    const QString differs =
        QString(
            "SELECT u.serial FROM units u JOIN runs r ON r.id = u.%1_run_id WHERE"
            " r.started_utc <> u.%1_started_utc OR r.station <> u.%1_station"
            " OR COALESCE(r.jig, '') <> COALESCE(u.%1_jig, '')"
            " OR COALESCE(r.lot, '') <> COALESCE(u.%1_lot, '')"
            " OR r.operator_name <> u.%1_operator_name OR r.outcome <> u.%1_outcome"
            " OR r.started_day <> u.%1_started_day"
            " OR COALESCE(CASE u.side WHEN 'alarm' THEN r.alarm_revision ELSE r.relay_revision END,"
            " '') <> COALESCE(u.%1_revision, '')")
            .arg(place);
    EXPECT_TRUE(Rows(store, differs).empty()) << "the " << place << " attempt's facts differ";
  }
  return Rows(store,
              "SELECT serial, side, first_run_id, second_run_id, latest_run_id, attempts, "
              "fail_attempts, error_attempts FROM units ORDER BY 1, 2");
}

// Every kind of run at a few units over two days and two stations: retests, a tie of start
// told apart by id, an ERROR, a known-good module, a reference run, an aborted run, and a
// unit first tested at the other station.
const std::vector<UnitRun>& Mixed() {
  static const std::vector<UnitRun> runs = {
      {"m01", "A1", "R1", Outcome::kFail, "2026-12-01T08:00:00"},
      {"m02", "A1", "R2", Outcome::kFail, "2026-12-01T08:10:00"},
      {"m03", "A3", "R1", Outcome::kPass, "2026-12-01T08:20:00"},
      {"m05", "A1", "R5", Outcome::kPass, "2026-12-01T08:30:00"},
      {"m04", "A4", "R5", Outcome::kError, "2026-12-01T08:30:00"},  // the same start: by id
      {"m06", "A4", "R6", Outcome::kPass, "2026-12-01T23:59:00", "line-2"},
      {"m07", "GOLD-A", "R7", Outcome::kFail, "2026-12-02T09:00:00", "line-2", "jig-2", "lot-2",
       "Second", "B", "C", KnownGood::kAlarm},
      {"m08", "GOLD-A", "R7", Outcome::kPass, "2026-12-02T09:10:00", "line-2", "jig-2", "lot-2",
       "Second", "B", "C", KnownGood::kAlarm},
      {"m09", "REF-A", "REF-R", Outcome::kFail, "2026-12-02T07:00:00", "line-2", "jig-2", "lot-2",
       "Second", "B", "C", KnownGood::kNone, true},
      {"m10", "A9", "R9", Outcome::kAborted, "2026-12-02T10:00:00"},
      {"m11", "A9", "R9", Outcome::kFail, "2026-12-02T10:05:00"},
      {"m12", "A9", "R9", Outcome::kPass, "2026-12-02T10:10:00", "line-2"},
      {"m00", "A1", "R1", Outcome::kPass, "2026-11-30T17:00:00", "line-2"},  // the earliest
  };
  return runs;
}

// A station's queue drains late: the same runs in other orders come to the same rows and the
// same yield, which are what the runs themselves say; and a run added twice counts once.
TEST_P(UnitsTest, AnyArrivalOrderGivesTheSameUnitsAndYield) {
  std::vector<std::vector<UnitRun>> orders{Mixed()};
  orders.push_back({Mixed().rbegin(), Mixed().rend()});
  std::mt19937 shuffle(20261215);
  for (int n = 0; n < 4; ++n) {
    orders.push_back(Mixed());
    std::shuffle(orders.back().begin(), orders.back().end(), shuffle);
  }
  std::vector<QStringList> first_units;
  std::vector<DayYield> first_yield;
  for (std::size_t o = 0; o < orders.size(); ++o) {
    std::string order;
    for (const UnitRun& r : orders[o]) order += std::string(r.id) + " ";
    SCOPED_TRACE("order " + order);
    auto store = OpenEmpty();
    ASSERT_TRUE(store);
    AddAll(*store, orders[o]);
    // Every run again, from the queue of a station that sent it twice.
    for (const UnitRun& r : orders[o]) {
      EXPECT_EQ(Checked(store->Add(RecordOf(r), "")), ResultsStore::Added::kAlreadyThere);
    }
    const auto kept = UnitsKept(*store);
    EXPECT_EQ(kept, UnitsFromTheRuns(*store)) << "kept:\n"
                                              << Shown(kept) << "from the runs:\n"
                                              << Shown(UnitsFromTheRuns(*store));
    const auto units = UnitsTable(*store);
    const auto yield = Checked(store->Yield(QDate(2026, 11, 30), QDate(2026, 12, 2)));
    if (o == 0) {
      first_units = units;
      first_yield = yield;
      continue;
    }
    EXPECT_EQ(units, first_units) << Shown(units) << "against\n" << Shown(first_units);
    ASSERT_EQ(yield.size(), first_yield.size());
    for (std::size_t d = 0; d < yield.size(); ++d) {
      SCOPED_TRACE((yield[d].day + " " + yield[d].group).toStdString());
      EXPECT_EQ(yield[d].group, first_yield[d].group);
      EXPECT_EQ(yield[d].units, first_yield[d].units);
      EXPECT_EQ(yield[d].first_pass, first_yield[d].first_pass);
      EXPECT_EQ(yield[d].second_pass, first_yield[d].second_pass);
      EXPECT_EQ(yield[d].final_pass, first_yield[d].final_pass);
      EXPECT_EQ(yield[d].attempts, first_yield[d].attempts);
    }
  }
  // What the first order's rows say of A1: first at line-2 on 30 November, then a FAIL.
  auto store = OpenEmpty();
  ASSERT_TRUE(store);
  AddAll(*store, orders[1]);
  const auto a1 = Checked(store->Unit("A1", record::Side::kAlarm));
  ASSERT_TRUE(a1);
  EXPECT_EQ(a1->first.run_id, "m00");
  EXPECT_EQ(a1->first.station, "line-2");
  EXPECT_EQ(a1->first.started_day, "2026-11-30");
  ASSERT_TRUE(a1->second);
  EXPECT_EQ(a1->second->run_id, "m01");
  EXPECT_EQ(a1->latest.run_id, "m05");
  EXPECT_EQ(a1->attempts, 4);
  EXPECT_EQ(a1->fail_attempts, 2);
  const auto gold = Checked(store->Unit("GOLD-A", record::Side::kAlarm));
  EXPECT_FALSE(gold) << "a known-good module on the jig is no unit";
  EXPECT_FALSE(Checked(store->Unit("A1", record::Side::kRelay))) << "A1 was never a relay module";
}

// Units by their first attempt, with second-pass yield and the ERROR rate. Each case is a
// day's runs at one station, and what the day's yield must come to.
TEST_P(UnitsTest, SecondPassYieldAndErrorRate) {
  const struct {
    const char* name;
    std::vector<UnitRun> runs;
    int units;
    int first_pass;
    int second_pass;
    int final_pass;
    int attempts;
    int error_attempts;
  } cases[] = {
      {"passed at once",
       {{"p1", "A1", "R1", Outcome::kPass, "2026-12-01T08:00:00"}},
       2,
       2,
       2,
       2,
       2,
       0},
      {"failed, then passed at the second attempt",
       {{"p1", "A1", "R1", Outcome::kFail, "2026-12-01T08:00:00"},
        {"p2", "A1", "R1", Outcome::kPass, "2026-12-01T08:05:00"}},
       2,
       0,
       2,
       2,
       4,
       0},
      {"passed at the third attempt only",
       {{"p1", "A1", "R1", Outcome::kFail, "2026-12-01T08:00:00"},
        {"p2", "A1", "R1", Outcome::kFail, "2026-12-01T08:05:00"},
        {"p3", "A1", "R1", Outcome::kPass, "2026-12-01T08:10:00"}},
       2,
       0,
       0,
       2,
       6,
       0},
      {"an ERROR, then a pass",
       {{"p1", "A1", "R1", Outcome::kError, "2026-12-01T08:00:00"},
        {"p2", "A1", "R1", Outcome::kPass, "2026-12-01T08:05:00"}},
       2,
       0,
       2,
       2,
       4,
       2},
      {"the second attempt counts from the unit's own attempts, not the pair's",
       {{"p1", "A1", "R1", Outcome::kFail, "2026-12-01T08:00:00"},
        {"p2", "A1", "R2", Outcome::kFail, "2026-12-01T08:05:00"},
        {"p3", "A3", "R1", Outcome::kPass, "2026-12-01T08:10:00"}},
       4,
       1,
       2,
       2,
       6,
       0},
      {"passed, then failed a retest: still a second-pass unit",
       {{"p1", "A1", "R1", Outcome::kPass, "2026-12-01T08:00:00"},
        {"p2", "A1", "R1", Outcome::kFail, "2026-12-01T08:05:00"}},
       2,
       2,
       2,
       0,
       4,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = OpenEmpty();
    ASSERT_TRUE(store);
    AddAll(*store, c.runs);
    const auto days = Checked(store->Yield(QDate(2026, 12, 1), QDate(2026, 12, 1)));
    ASSERT_EQ(days.size(), 1u);
    const DayYield& d = days[0];
    EXPECT_EQ(d.units, c.units);
    EXPECT_EQ(d.first_pass, c.first_pass);
    EXPECT_EQ(d.second_pass, c.second_pass);
    EXPECT_EQ(d.final_pass, c.final_pass);
    EXPECT_EQ(d.attempts, c.attempts);
    EXPECT_EQ(d.error_attempts, c.error_attempts);
    ASSERT_TRUE(d.ErrorRate());
    EXPECT_DOUBLE_EQ(*d.ErrorRate(), double(c.error_attempts) / c.attempts);
  }
}

// The yield told apart by another attribute of a unit's first attempt; the runs by their own.
TEST_P(UnitsTest, YieldByJigLotRevisionOrOperatorOfTheFirstAttempt) {
  const std::vector<UnitRun> runs = {
      // A1/R1 first on jig-1, lot-1, by Anna; retested on jig-2 by Boris, where it passes.
      {"b1", "A1", "R1", Outcome::kFail, "2026-12-01T08:00:00", "line-1", "jig-1", "lot-1", "Anna",
       "B", "C"},
      {"b2", "A1", "R1", Outcome::kPass, "2026-12-01T08:10:00", "line-1", "jig-2", "lot-1", "Boris",
       "B", "C"},
      {"b3", "A2", "R2", Outcome::kPass, "2026-12-01T08:20:00", "line-1", "jig-2", "lot-2", "Boris",
       "B2", "C"},
  };
  struct Group {
    const char* group;
    int runs;
    int units;
    int first_pass;
    int final_pass;
  };
  const struct {
    YieldBy by;
    std::vector<Group> groups;
  } cases[] = {
      {YieldBy::kStation, {{"line-1", 3, 4, 2, 4}}},
      {YieldBy::kJig, {{"jig-1", 1, 2, 0, 2}, {"jig-2", 2, 2, 2, 2}}},
      {YieldBy::kLot, {{"lot-1", 2, 2, 0, 2}, {"lot-2", 1, 2, 2, 2}}},
      {YieldBy::kOperator, {{"Anna", 1, 2, 0, 2}, {"Boris", 2, 2, 2, 2}}},
      // A run counts under each of its modules' revisions.
      {YieldBy::kRevision,
       {{"alarm B", 2, 1, 0, 1}, {"alarm B2", 1, 1, 1, 1}, {"relay C", 3, 2, 1, 2}}},
  };
  auto store = OpenEmpty();
  ASSERT_TRUE(store);
  AddAll(*store, runs);
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.by));
    const auto days = Checked(store->Yield(QDate(2026, 12, 1), QDate(2026, 12, 1), c.by));
    ASSERT_EQ(days.size(), c.groups.size());
    for (std::size_t g = 0; g < days.size(); ++g) {
      SCOPED_TRACE(c.groups[g].group);
      EXPECT_EQ(days[g].group, c.groups[g].group);
      EXPECT_EQ(days[g].Runs(), c.groups[g].runs);
      EXPECT_EQ(days[g].units, c.groups[g].units);
      EXPECT_EQ(days[g].first_pass, c.groups[g].first_pass);
      EXPECT_EQ(days[g].final_pass, c.groups[g].final_pass);
    }
  }
}

// A store of schema version 5 with runs in it: the upgrade fills the units table with what
// adding the same runs to a new store gives.
TEST_P(UnitsTest, UpgradeFillsTheUnitsAsAddingTheRunsWould) {
  std::vector<QStringList> fresh;
  {
    auto store = OpenEmpty();
    ASSERT_TRUE(store);
    AddAll(*store, Mixed());
    fresh = UnitsTable(*store);
  }
  ASSERT_FALSE(fresh.empty());
  const int stores_before = stores_;
  {
    auto old = OpenEmpty(5);
    ASSERT_TRUE(old);
    ASSERT_EQ(Checked(old->SchemaVersion()), 5);
    QSqlDatabase database = old->Database();
    // Today's writer puts each run's channels in its row, which version 5 had not: the columns
    // lent for the adding and taken away again.
    const std::vector<const char*> lent{"channel_earliest_us TEXT", "channel_latest_us TEXT",
                                        "marginal_channels INTEGER NOT NULL DEFAULT 0"};
    QSqlQuery alter(database);
    for (const char* column : lent) {
      ASSERT_TRUE(alter.exec(QString("ALTER TABLE runs ADD COLUMN %1").arg(column)))
          << alter.lastError().text().toStdString();
    }
    ASSERT_TRUE(database.transaction());
    for (const UnitRun& r : Mixed()) {
      ASSERT_EQ(Checked(AddRunRows(database, RecordOf(r), "")), Added::kAdded);
    }
    ASSERT_TRUE(database.commit());
    for (const char* column : lent) {
      const QString name = QString(column).section(' ', 0, 0);
      ASSERT_TRUE(alter.exec("ALTER TABLE runs DROP COLUMN " + name))
          << alter.lastError().text().toStdString();
    }
  }
  const QString where = GetParam() == Backend::kPostgres
                            ? server_
                            : folder_.filePath(QString("store-%1.sqlite").arg(stores_before + 1));
  auto store = Checked(ResultsStore::Open(where, ResultsStore::Mode::kExisting));
  ASSERT_TRUE(store);
  EXPECT_EQ(Checked(store->SchemaVersion()), ResultsStore::kSchemaVersion);
  const auto upgraded = UnitsTable(*store);
  EXPECT_EQ(upgraded, fresh) << Shown(upgraded) << "against\n" << Shown(fresh);
  // And the upgraded store goes on counting as a new one does.
  ASSERT_TRUE(
      store->Add(RecordOf({"late", "A9", "R9", Outcome::kFail, "2026-12-02T09:00:00"}), ""));
  const auto a9 = Checked(store->Unit("A9", record::Side::kAlarm));
  ASSERT_TRUE(a9);
  EXPECT_EQ(a9->first.run_id, "late");
  EXPECT_EQ(a9->attempts, 3);
  EXPECT_EQ(a9->fail_attempts, 2);
}

// Each station's latest run, so that one that went quiet shows by its date.
TEST_P(UnitsTest, EachStationsLatestRun) {
  auto store = OpenEmpty();
  ASSERT_TRUE(store);
  AddAll(*store, Mixed());
  const auto stations = Checked(store->StationsLatest());
  ASSERT_EQ(stations.size(), 2u);
  EXPECT_EQ(stations[0].station, "line-1");
  EXPECT_EQ(stations[0].run_id, "m11");
  EXPECT_EQ(stations[0].outcome, "FAIL");
  EXPECT_EQ(stations[0].day, "2026-12-02");
  EXPECT_EQ(stations[0].runs_that_day, 2);  // m10 (aborted) and m11
  EXPECT_EQ(stations[1].station, "line-2");
  EXPECT_EQ(stations[1].run_id, "m12");
  EXPECT_EQ(stations[1].started_utc, "2026-12-02T07:10:00.000Z");
  EXPECT_EQ(stations[1].runs_that_day, 4);  // m07 m08 m09 m12
}

// Many stations adding attempts at the same pair at once, each in its own transaction on its
// own connection: the row counts every attempt and keeps the first, second and latest. On
// SQLite (programs sharing a file on one bench) one writes at a time and the others wait.
TEST_P(UnitsTest, StationsAddingAtOnceLoseNoAttempt) {
  {
    auto store = OpenEmpty();
    ASSERT_TRUE(store);
  }
  const QString where =
      GetParam() == Backend::kPostgres ? server_ : folder_.filePath("store-1.sqlite");
  constexpr int kStations = 6;
  constexpr int kRunsEach = 25;
  std::vector<std::string> failures(kStations);
  std::vector<std::thread> stations;
  for (int s = 0; s < kStations; ++s) {
    stations.emplace_back([&, s] {
      auto store = ResultsStore::Open(where, ResultsStore::Mode::kExisting);
      if (!store) {
        failures[s] = store.error().text.toStdString();
        return;
      }
      for (int n = 0; n < kRunsEach; ++n) {
        // Interleaved starts, so that every station moves the first and the latest.
        auto run = SampleRun(QString("s%1-%2").arg(s).arg(n, 2, 10, QChar('0')), "A1", "R1",
                             n % 3 == 0 ? Outcome::kFail : Outcome::kPass,
                             At("2026-12-01T08:00:00").addSecs(60 * (n * kStations + s)));
        const auto added = (*store)->Add(run, "");
        if (!added) {
          failures[s] = added.error().text.toStdString();
          return;
        }
      }
    });
  }
  for (std::thread& station : stations) station.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  auto store = Checked(ResultsStore::Open(where, ResultsStore::Mode::kExisting));
  ASSERT_TRUE(store);
  EXPECT_EQ(UnitsKept(*store), UnitsFromTheRuns(*store));
  const auto a1 = Checked(store->Unit("A1", record::Side::kAlarm));
  ASSERT_TRUE(a1);
  EXPECT_EQ(a1->attempts, kStations * kRunsEach);
  EXPECT_EQ(a1->fail_attempts, kStations * ((kRunsEach + 2) / 3));
  EXPECT_EQ(a1->first.run_id, "s0-00");
  EXPECT_EQ(a1->second->run_id, "s1-00");
  EXPECT_EQ(a1->latest.run_id, QString("s%1-%2").arg(kStations - 1).arg(kRunsEach - 1));
}

INSTANTIATE_TEST_SUITE_P(Backends, UnitsTest,
                         ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const auto& info) {
                           return info.param == Backend::kSqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace kovit::store
