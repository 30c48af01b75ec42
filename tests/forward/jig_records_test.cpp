// The line's store knows a station's jigs as the station does: a day of runs finished as every
// program finishes them, at a station whose store queues for the line (a jig whose known-good
// relay module wears until a warning holds it, a FAIL on the worn channel named suspect,
// another jig held by FAILs alike and released, a mark), forwarded to a real PostgreSQL server.
// Every row of the jig's is there exactly once, sent once or twice; the drift, stations and
// suspects reports answer on the line's store as on the station's; and the station's mark
// takes effect on the line's drift report once it is forwarded.
#include <gtest/gtest.h>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "finish/finish_run.h"
#include "finish/jig_hold.h"
#include "forward/forward_pass.h"
#include "store/jig_records.h"
#include "store/results_store.h"
#include "testkit/run_program.h"
#include "tests/forward/line_store_rig.h"
#include "tests/store/checked.h"
#include "tests/store/jig_rows.h"
#include "tests/store/sample_runs.h"

namespace kovit::forward {
namespace {

using namespace std::chrono;
using record::Outcome;
using store::QueuedKind;
using store::ResultsStore;
using testing::Checked;

// The day's first run: three hours ago, so that a mark made now comes after the day's runs and
// holds, as one made at the station does, and the runs after it after the mark.
QDateTime First() {
  static const QDateTime first = [] {
    QDateTime at = QDateTime::currentDateTime().addSecs(-3 * 3600);
    at.setTime(QTime(at.time().hour(), at.time().minute()));
    return at;
  }();
  return first;
}

// A unit's run against the known-good relay module `module` on `jig`, channel 5 settling at
// `channel5_ms` (the others at 7.4 ms).
record::RunRecord KnownGoodRun(const QString& id, const QDateTime& at, const std::string& jig,
                               const std::string& module, double channel5_ms) {
  auto run = testing::SampleRun(id, ("A-" + id).toStdString(), module, Outcome::kPass, at);
  run.jig = jig;
  run.station = "S1";
  run.known_good = record::KnownGood::kRelay;
  for (auto& step : run.result.steps) {
    auto& m = step.channels[4];
    m.settled_after = microseconds(qRound64(channel5_ms * 1000));
    m.settle = microseconds(qRound64((channel5_ms + 1.1) * 1000));
  }
  return run;
}

// The same run FAILed: `fault` on its channels, which read wrong and give no settle time.
record::RunRecord Failed(record::RunRecord run, const record::Fault& fault) {
  run.result.outcome = Outcome::kFail;
  run.result.faults = {fault};
  run.result.first_failing_step = 1;
  for (auto& step : run.result.steps) {
    for (const int channel : {fault.channel, fault.other}) {
      if (channel > 0) step.channels[channel - 1].verdict = record::ChannelVerdict::kWrong;
    }
  }
  return run;
}

class JigRecordsForwarded : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why_not = line_.Start();
    if (!why_not.empty()) GTEST_SKIP() << why_not;
    line_.Open();
    local_ = folder_.filePath("station.sqlite");
    QDir().mkpath(folder_.filePath("records"));
  }

  finish::Finished Finish(const record::RunRecord& run) {
    const finish::Finished finished =
        finish::FinishRun(run, {folder_.filePath("records"), local_, false, {}, true, 3});
    EXPECT_TRUE(finished.Kept()) << finished.failure->text.toStdString();
    EXPECT_FALSE(finished.jig_health) << finished.jig_health->text.toStdString();
    return finished;
  }

  std::unique_ptr<ResultsStore> Station() {
    return Checked(ResultsStore::Open(local_, ResultsStore::Mode::kExisting));
  }
  std::unique_ptr<ResultsStore> Line() {
    return Checked(ResultsStore::Open(line_.Address(), ResultsStore::Mode::kAsItIs));
  }

  // A report of the program's over the day (from yesterday to tomorrow: the day may cross
  // midnight), as CSV, on the station's store or the line's.
  std::string Report(const std::string& kind, const QString& where) {
    const QDate today = QDate::currentDate();
    const auto report = testing::RunProgram(
        KOVIT_PRODUCTION_TEST,
        {"--report", kind, "--since", today.addDays(-1).toString(Qt::ISODate).toStdString(),
         "--until", today.addDays(1).toString(Qt::ISODate).toStdString(), "--format", "csv",
         "--store", where.toStdString()});
    EXPECT_EQ(report.exit_status, 0) << kind << ": " << report.err;
    return report.out;
  }

  // The day: jig J1's known-good relay R-77 steady for 25 runs, then its relay 5 slower from
  // the 26th, until the 33rd's warning holds the jig (a unit that FAILed on channel 5 at the
  // 30th named suspect with it); jig J2 held by three FAILs alike on different units, and
  // released. Returns the hold on J1.
  store::JigHold TheDay() {
    std::optional<store::JigHold> worn;
    // A held jig tests no more units: the day on it ends with its hold.
    for (int n = 1; n <= 40 && !worn; ++n) {
      const QDateTime at = First().addSecs(60 * n);
      const double channel5 = n <= 25 ? (n % 2 == 1 ? 10.0 : 10.5) : 13.0;
      const auto finished = Finish(
          KnownGoodRun(QString("j1-%1").arg(n, 2, 10, QChar('0')), at, "J1", "R-77", channel5));
      if (finished.jig_hold.hold) worn = finished.jig_hold.hold;
      if (n == 26) {
        Finish(Failed(KnownGoodRun("j1-stuck", at.addSecs(30), "J1", "R-77", 0),
                      {record::FaultKind::kStuckAt0, 5, 0, 1, "channel 5 stuck at 0"}));
      }
    }
    EXPECT_TRUE(worn) << "the wear never held J1";
    for (int n = 1; n <= 3; ++n) {
      const auto finished = Finish(Failed(
          KnownGoodRun(QString("j2-%1").arg(n), First().addSecs(3000 + 60 * n), "J2", "R-88", 7.4),
          {record::FaultKind::kBridgedOr, 3, 4, 1, "channels 3 and 4 bridged"}));
      EXPECT_EQ(finished.jig_hold.hold.has_value(), n == 3) << n;
    }
    auto station = Station();
    EXPECT_TRUE(finish::ReleaseJig(*station, "J2", "Engineer", "the bridge was cut", "S1",
                                   store::ForLine::kQueue));
    return worn.value_or(store::JigHold{});
  }

  void ExpectTheLineAsTheStation(const char* when) {
    auto station = Station();
    auto line = Line();
    ASSERT_TRUE(station && line);
    for (const auto& t : testing::kJigTables) {
      EXPECT_EQ(testing::Rows(*line, t), testing::Rows(*station, t)) << when << ": " << t.table;
    }
    for (const char* kind : {"drift", "stations", "suspects"}) {
      EXPECT_EQ(Report(kind, line_.Address()), Report(kind, local_)) << when << ": " << kind;
    }
  }

  testing::LineStoreRig line_;
  QTemporaryDir folder_;
  QString local_;
};

TEST_F(JigRecordsForwarded, TheLinesStoreAnswersAsTheStationsAndTakesTheMark) {
  const store::JigHold worn = TheDay();
  // Every entry as it was queued, to be sent a second time below.
  std::vector<store::QueuedEntry> sent = Checked(Station()->Queued(1000));
  const PassResult pass = ForwardPass(local_, line_.Address());
  ASSERT_EQ(pass.ended, Ended::kDrained) << pass.why.toStdString();
  EXPECT_TRUE(pass.set_aside.empty()) << pass.set_aside.front().reason.toStdString();
  EXPECT_EQ(pass.forwarded, int(sent.size()));
  ExpectTheLineAsTheStation("forwarded");

  // The same report on both: the worn jig warned of and held, the suspect unit to retest.
  const std::string drift = Report("drift", line_.Address());
  EXPECT_NE(drift.find("J1,known-good relay,R-77"), std::string::npos) << drift;
  EXPECT_NE(Report("suspects", line_.Address()).find("A-j1-stuck"), std::string::npos)
      << Report("suspects", line_.Address()) << drift;
  EXPECT_EQ(worn.channel, 5) << worn.run_id.toStdString();

  // Sent again, as a pass cut off after the server's commit would: each goes in once.
  {
    auto station = Station();
    QSqlDatabase database = station->Database();
    for (const store::QueuedEntry& entry : sent) {
      ASSERT_TRUE(store::Queue(database, entry.kind, entry.id, entry.body, entry.record_path));
    }
  }
  const PassResult again = ForwardPass(local_, line_.Address());
  EXPECT_EQ(again.ended, Ended::kDrained) << again.why.toStdString();
  EXPECT_EQ(again.forwarded, int(sent.size()));
  EXPECT_TRUE(again.set_aside.empty()) << again.set_aside.front().reason.toStdString();
  ExpectTheLineAsTheStation("sent twice");

  // The jig is serviced at the station, and tests on at the same settle time: its chart
  // starts anew at the mark, so its runs since warn of nothing, at the station as on the line.
  {
    auto station = Station();
    ASSERT_TRUE(station->MarkJig({"J1",
                                  store::JigMarkKind::kJigServiced,
                                  {},
                                  "S1",
                                  QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                                  {}},
                                 store::ForLine::kQueue));
  }
  const QDateTime serviced = QDateTime::currentDateTime().addSecs(1);
  for (int n = 1; n <= 8; ++n) {
    const auto finished = Finish(
        KnownGoodRun(QString("j1-after-%1").arg(n), serviced.addSecs(n), "J1", "R-77", 13.0));
    EXPECT_FALSE(finished.jig_hold.hold) << n;
  }
  const PassResult marked = ForwardPass(local_, line_.Address());
  EXPECT_EQ(marked.forwarded, 1 + 8) << marked.why.toStdString();
  EXPECT_EQ(Report("drift", line_.Address()).find("J1,"), std::string::npos);
  ExpectTheLineAsTheStation("marked");
  for (const auto& t : testing::kJigTables) {
    EXPECT_FALSE(testing::Rows(*Station(), t).empty()) << t.table;
  }
  // Without the mark, as the line's store had it when marks stayed at the station, it warns of
  // the jig that was mended.
  line_.Exec("DELETE FROM jig_marks");
  EXPECT_NE(Report("drift", line_.Address()).find("J1,known-good relay,R-77"), std::string::npos);
}

// One of the jig's records the line's store will not take, or one the queue cannot read, is
// set aside with the reason, and those behind it still go.
TEST_F(JigRecordsForwarded, ARefusedOrUnreadableRecordIsSetAsideAndTheRestGo) {
  line_.Exec("ALTER TABLE jig_releases ADD CONSTRAINT a_reason CHECK (reason <> 'none')");
  {
    auto station = Checked(ResultsStore::Open(local_, ResultsStore::Mode::kCreate));
    QSqlDatabase database = station->Database();
    ASSERT_TRUE(store::AddRelease(database, {"rel-1", "J1", "Engineer", "none", "S1", "2026-12-01"},
                                  store::ForLine::kQueue));
    ASSERT_TRUE(store::Queue(database, QueuedKind::kJigHold, "h-bad", "{\"id\": 7}"));
    ASSERT_TRUE(station->MarkJig(
        {"J1", store::JigMarkKind::kJigServiced, {}, "S1", "2026-12-01T09:00Z", "m-1"},
        store::ForLine::kQueue));
  }
  const PassResult pass = ForwardPass(local_, line_.Address());
  EXPECT_EQ(pass.ended, Ended::kDrained) << pass.why.toStdString();
  EXPECT_EQ(pass.forwarded, 1);
  ASSERT_EQ(pass.set_aside.size(), 2u);
  EXPECT_EQ(pass.set_aside[0].Shown(), "jig release rel-1");
  EXPECT_TRUE(pass.set_aside[0].reason.contains("a_reason"))
      << pass.set_aside[0].reason.toStdString();
  EXPECT_EQ(pass.set_aside[1].Shown(), "jig hold h-bad");
  EXPECT_EQ(pass.set_aside[1].reason, "its jig hold cannot be read: not the JSON of one");
  EXPECT_EQ(line_.Count("SELECT COUNT(*) FROM jig_marks WHERE id = 'm-1'"), 1);
  EXPECT_EQ(line_.Count("SELECT COUNT(*) FROM jig_releases"), 0);
  const store::OutboxState state = Checked(Station()->Outbox());
  EXPECT_EQ(state.queued, 0);
  EXPECT_EQ(state.set_aside.size(), 2u);
}

}  // namespace
}  // namespace kovit::forward
