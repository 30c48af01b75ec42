// kovit-production-test --report drift over a store's runs, on SQLite and on a PostgreSQL
// database of the test's own: the warnings and rule breaks worked by hand below.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

#include "finish/jig_health.h"
#include "page/drawings.h"
#include "record/record.h"
#include "tests/store/checked.h"
#include "tests/store/report_over_runs.h"
#include "tests/store/sample_runs.h"

namespace kovit::store {
namespace {

using namespace std::chrono;
using record::ChannelVerdict;
using record::Outcome;

// Three series of channel 5's settle time (its earliest bound in every step, ms), the other
// channels at 7.4 ms throughout; a 30 ms limit, poll resolution 1.15 ms:
//   jig J1 through known-good relay R-77, 36 runs: 10, 10.5, 10, 10.5, … for 25 runs, then
//     13 for 11 runs (its relay 5 wearing);
//   jig J2 through known-good relay R-88, 36 runs: 10, 10.5, … throughout;
//   pairs at station S1 from lot L7, 30 runs: 10, 10.5, … for 25 runs, then 12 for 5 runs.
// Worked by hand: each baseline (the first 25 runs: thirteen 10s, twelve 10.5s) has its centre
// at 256 / 25 = 10.24 ms; every moving range is 0.5 ms, so sigma-hat = 0.5 / 1.128 = 0.443262
// (above 1.15 / sqrt 12 = 0.331976 and the 0.25 floor); the upper limit 11.569787.
//   J1: the 26th run is past 3 sigma; two of three past 2 sigma (11.126525) from the 27th;
//     four of five past 1 sigma (10.683262) from the 29th; eight in a row above the centre
//     from the 33rd. At the 36th the first rule still breaks, and the median of the last 8
//     runs, 13, is past 10.24 + max(3 × 0.443262, 5 % of 30) = 10.24 + 1.5 = 11.74: a warning.
//   J2: no rule broken, no warning.
//   S1, L7: past 3 sigma at the 26th, two of three from the 27th, four of five from the
//     29th; never eight in a row. The product is never warned of, only listed with --all.
// Among J1's baseline, between its 5th and 6th runs, an alarm module whose input 5 is stuck at
// 0 FAILs on the jig: its channel 5 read wrong (0 ms where a step asked for 0), no settle time
// of the jig's relay 5, so no point of its chart (taken as one, its moving ranges of 10 and
// 10.5 ms would widen sigma-hat from 0.44 to 1.16 ms and hide the wear). Between its 15th and
// 16th, one whose input 5 chattered past the limit until the step's 300 ms ran out: no settle
// time either (its last bounce at 299.9 ms, taken as one, made sigma-hat 22 ms and the chart
// blind). Each still switched the jig's relays: 6 operations of relay 5.
class DriftReport : public testing::ReportOverRuns {
 protected:
  void SetUp() override {
    OpenStore("kovit_drift");
    if (IsSkipped() || HasFatalFailure()) return;
    const QString records = Records();
    const QDateTime first = QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate);
    const auto baseline = [](int n) { return n % 2 == 1 ? 10.0 : 10.5; };
    for (int n = 1; n <= 36; ++n) {
      const QDateTime at = first.addSecs(60 * n);
      auto worn = Run(QString("j1-%1").arg(n, 2, 10, QChar('0')), at, "J1", "R-77");
      SetChannel5(worn, n <= 25 ? baseline(n) : 13.0);
      Write(records + "/" + worn.id + ".json", worn);
      if (n == 5) {
        auto stuck = Run("j1-stuck", at.addSecs(30), "J1", "R-77");
        SetChannel5(stuck, 0);
        stuck.result.outcome = Outcome::kFail;
        for (auto& step : stuck.result.steps) step.channels[4].verdict = ChannelVerdict::kWrong;
        stuck.result.faults = {{record::FaultKind::kStuckAt0, 5, 0, 1, "channel 5 stuck at 0"}};
        stuck.result.first_failing_step = 1;
        Write(records + "/" + stuck.id + ".json", stuck);
      }
      if (n == 15) {
        auto chatter = Run("j1-chatter", at.addSecs(30), "J1", "R-77");
        chatter.result.outcome = Outcome::kFail;
        // In the step that switches relay 5 on.
        auto& m = chatter.result.steps[5].channels[4];
        m.settled_after = microseconds(299900);
        m.settle = microseconds(300000);
        m.chatter = 5;
        m.verdict = ChannelVerdict::kChattering;
        chatter.result.faults = {
            {record::FaultKind::kChattering, 5, 0, 6, "channel 5 chattering (5 reversals)"}};
        chatter.result.first_failing_step = 6;
        Write(records + "/" + chatter.id + ".json", chatter);
      }
      auto steady = Run(QString("j2-%1").arg(n, 2, 10, QChar('0')), at.addSecs(10), "J2", "R-88");
      SetChannel5(steady, baseline(n));
      Write(records + "/" + steady.id + ".json", steady);
      if (n > 30) continue;
      auto pair = Run(QString("p-%1").arg(n, 2, 10, QChar('0')), at.addSecs(20), "J3", {});
      pair.station = "S1";
      pair.lot = "L7";
      SetChannel5(pair, n <= 25 ? baseline(n) : 12.0);
      Write(records + "/" + pair.id + ".json", pair);
    }
    const auto imported = Import();
    ASSERT_EQ(imported.out, "104 added, 0 already in the store, 0 refused\n") << imported.err;
  }

  // A known-good relay module's run on `jig` when `module` names it, else a pair's.
  static record::RunRecord Run(const QString& id, const QDateTime& at, const std::string& jig,
                               const std::string& module) {
    auto run =
        testing::SampleRun(id, ("A-" + id).toStdString(),
                           module.empty() ? ("R-" + id).toStdString() : module, Outcome::kPass, at);
    run.jig = jig;
    if (!module.empty()) run.known_good = record::KnownGood::kRelay;
    return run;
  }
  static void SetChannel5(record::RunRecord& run, double earliest_ms) {
    for (auto& step : run.result.steps) {
      auto& m = step.channels[4];
      m.settled_after = microseconds(qRound64(earliest_ms * 1000));
      m.settle = microseconds(qRound64((earliest_ms + 1.1) * 1000));
    }
  }
  testing::ProgramOutcome Report(const std::vector<std::string>& more) {
    return ReportOverRuns::Report("drift", more);
  }
};

TEST_P(DriftReport, WarnsOfTheWearingKnownGoodModuleAlone) {
  const auto report = Report({"--format", "csv"});
  ASSERT_EQ(report.exit_status, 0) << report.err;
  EXPECT_EQ(report.out,
            "jig,runs of,module,settle limit (ms),patterns,channel,runs,centre (ms),sigma (ms),"
            "median of the last 8 (ms),threshold (ms),rule,latest run\r\n"
            "J1,known-good relay,R-77,30,full,5,36,10.24,0.44,13.00,11.74,"
            "one point beyond 3 sigma,j1-36\r\n");
}

// The rule breaks are a table of their own: in a CSV as --table names it, which --all goes
// without.
TEST_P(DriftReport, AllListsEveryRuleBreakOncePerExcursion) {
  const auto report = Report({"--table", "breaks", "--format", "csv"});
  ASSERT_EQ(report.exit_status, 0) << report.err;
  const std::string breaks =
      "series,settle limit (ms),patterns,channel,run in the series,started,run,rule,side\r\n";
  const auto at = report.out.find(breaks);
  ASSERT_EQ(at, 0u) << report.out;
  const auto row = [](const std::string& series, int point, const std::string& started,
                      const std::string& run, const std::string& rule) {
    return series + ",30,full,5," + std::to_string(point) + "," + started + "," + run + "," + rule +
           ",up\r\n";
  };
  const std::string j1 = "known-good relay R-77 on jig J1";
  const std::string s1 = "\"station S1, lot L7\"";
  EXPECT_EQ(report.out.substr(at + breaks.size()),
            row(j1, 26, "2026-12-01T08:26:00.000Z", "j1-26", "one point beyond 3 sigma") +
                row(j1, 27, "2026-12-01T08:27:00.000Z", "j1-27", "two of three beyond 2 sigma") +
                row(j1, 29, "2026-12-01T08:29:00.000Z", "j1-29", "four of five beyond 1 sigma") +
                row(j1, 33, "2026-12-01T08:33:00.000Z", "j1-33", "eight in a row on one side") +
                row(s1, 26, "2026-12-01T08:26:20.000Z", "p-26", "one point beyond 3 sigma") +
                row(s1, 27, "2026-12-01T08:27:20.000Z", "p-27", "two of three beyond 2 sigma") +
                row(s1, 29, "2026-12-01T08:29:20.000Z", "p-29", "four of five beyond 1 sigma"));
}

TEST_P(DriftReport, AllGoesWithDriftAlone) {
  const auto report = testing::RunProgram(
      KOVIT_PRODUCTION_TEST, {"--report", "capability", "--all", "--store", where_.toStdString()});
  EXPECT_EQ(report.exit_status, 64);
  EXPECT_NE(report.err.find("--all goes with --report drift"), std::string::npos) << report.err;
}

// What the station judges after each run of the jig's known-good module, from the store's
// series up to that run cut to its baseline and last runs, worked by hand from the runs above
// (the module R-77 and the jig J1 have the same runs, of the full set: relay 5 switched 6 times
// in each, up to run n 6(n + 2) in all from the 15th on, with the stuck and the chattering
// units'):
//   j1-28: the median of runs 21..28 (10, 10, 10, 10.5, 10.5, 13, 13, 13) is 10.5: no warning;
//   j1-29: runs 22..29 give (10.5 + 13) / 2 = 11.75, past 11.74: warned;
//   j1-36: runs 29..36 all 13: warned, the same as the report's;
//   j2-36 (steady) and p-30 (a pair, not the jig's) never.
TEST_P(DriftReport, TheStationJudgesTheJigAfterEachRunAsTheReportDoes) {
  auto results = testing::Checked(ResultsStore::Open(where_, OpenMode::kAsItIs));
  ASSERT_TRUE(results);
  const auto warned = [](const char* run, double median, qint64 runs) {
    return std::optional<JigWarningRow>(JigWarningRow{
        run, 5, "J1", record::Measured::kKnownGoodRelay, "R-77", "one point beyond 3 sigma", 10.24,
        0.5 / 1.128, median, 11.74, 6 * (runs + 2), 6 * (runs + 2)});
  };
  const struct {
    const char* run;
    std::optional<JigWarningRow> warning;
  } cases[] = {{"j1-28", std::nullopt},
               {"j1-29", warned("j1-29", 11.75, 29)},
               {"j1-36", warned("j1-36", 13, 36)},
               {"j2-36", std::nullopt},
               {"p-30", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run);
    record::RunRecord after;
    after.id = c.run;
    // Judged twice, as a station that asks again: kept once.
    for (int time = 0; time < 2; ++time) {
      const auto warnings = testing::Checked(finish::JudgeJigHealth(*results, after));
      ASSERT_EQ(warnings.size(), c.warning ? 1u : 0u);
      if (!c.warning) continue;
      const JigWarningRow& w = warnings.front();
      EXPECT_EQ(std::tie(w.run_id, w.channel, w.jig, w.measured, w.module, w.rule),
                std::tie(c.warning->run_id, c.warning->channel, c.warning->jig, c.warning->measured,
                         c.warning->module, c.warning->rule));
      EXPECT_NEAR(w.centre_ms, c.warning->centre_ms, 1e-9);
      EXPECT_NEAR(w.sigma_ms, c.warning->sigma_ms, 1e-6);
      EXPECT_NEAR(w.median_ms, c.warning->median_ms, 1e-9);
      EXPECT_NEAR(w.threshold_ms, c.warning->threshold_ms, 1e-9);
      EXPECT_EQ(w.module_operations, c.warning->module_operations);
      EXPECT_EQ(w.jig_operations, c.warning->jig_operations);
    }
    QSqlDatabase database = results->Database();
    const auto kept = testing::Checked(JigWarningsOf(database, c.run));
    EXPECT_EQ(kept.size(), c.warning ? 1u : 0u);
  }
}

// A mark on the jig starts its charts again at the next run: the runs before it no longer
// set the limits of the runs after it.
//   serviced between j1-30 and j1-31: the first segment (runs 1..30) keeps its breaks at 26,
//     27 and 29 but never has eight in a row (five runs at 13); the second, six runs, has no
//     baseline yet: no warning after j1-36, and the report has none in force;
//   the module replaced between j1-28 and j1-29: the same for the runs from j1-29.
TEST_P(DriftReport, AMarkOnTheJigStartsItsBaselineAgain) {
  const struct {
    JigMarkKind kind;
    const char* at;
    std::vector<int> breaks;
  } cases[] = {{JigMarkKind::kJigServiced, "2026-12-01T08:30:30.000Z", {26, 27, 29}},
               {JigMarkKind::kModuleReplaced, "2026-12-01T08:28:30.000Z", {26, 27}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.kind));
    {
      auto results = testing::Checked(ResultsStore::Open(where_, OpenMode::kAsItIs));
      ASSERT_TRUE(results);
      QSqlDatabase database = results->Database();
      QSqlQuery clear(database);
      ASSERT_TRUE(clear.exec("DELETE FROM jig_marks")) << clear.lastError().text().toStdString();
      // As --mark-jig writes it, at a time of the test's choosing.
      ASSERT_TRUE(results->MarkJig({"J1", c.kind, "R-77", "S1", c.at, {}}));
      record::RunRecord after;
      after.id = "j1-36";
      EXPECT_TRUE(testing::Checked(finish::JudgeJigHealth(*results, after)).empty());
    }
    const auto warnings = Report({"--format", "csv"});
    ASSERT_EQ(warnings.exit_status, 0) << warnings.err;
    EXPECT_EQ(warnings.out.find("J1,"), std::string::npos) << warnings.out;
    const auto all = Report({"--all", "--table", "breaks", "--format", "csv"});
    ASSERT_EQ(all.exit_status, 0) << all.err;
    std::vector<int> breaks;
    const std::string j1 = "\nknown-good relay R-77 on jig J1,30,full,5,";
    for (auto at = all.out.find(j1); at != std::string::npos; at = all.out.find(j1, at + 1)) {
      breaks.push_back(std::stoi(all.out.substr(at + j1.size())));
    }
    EXPECT_EQ(breaks, c.breaks) << all.out;
  }
}

// The mark as a line's maintainer gives it, from the command line.
TEST_P(DriftReport, MarkJigFromTheCommandLine) {
  const auto marked = testing::RunProgram(
      KOVIT_PRODUCTION_TEST, {"--mark-jig", "serviced", "--jig", "J1", "--station", "S1", "--store",
                              where_.toStdString()});
  ASSERT_EQ(marked.exit_status, 0) << marked.err;
  EXPECT_EQ(marked.out.rfind("jig J1 marked: jig serviced at ", 0), 0u) << marked.out;
  const auto without_jig = testing::RunProgram(
      KOVIT_PRODUCTION_TEST, {"--mark-jig", "serviced", "--store", where_.toStdString()});
  EXPECT_EQ(without_jig.exit_status, 64);
  const auto without_module = testing::RunProgram(
      KOVIT_PRODUCTION_TEST,
      {"--mark-jig", "module-replaced", "--jig", "J1", "--store", where_.toStdString()});
  EXPECT_EQ(without_module.exit_status, 64);
  EXPECT_NE(without_module.err.find("--serial"), std::string::npos) << without_module.err;
}

// A jig serviced after its relay had worn: its warning's chart on a page is the one after the
// mark, against the new baseline's limits, numbered as the series' runs. Runs m-01..m-10 at 20
// ms, the mark, m-11..m-35 the baseline (10, 10.5, …: the limits worked above), m-36..m-43 at
// 13 ms: a warning at m-43 and a chart of the 33 points from the 11th, 8 of them past the
// upper limit, its rule breaks ringed where they began: beyond 3 sigma at the 36th, two of
// three at the 37th, four of five at the 39th, eight in a row at the 43rd. The 20 ms points
// drawn against the new limits would make the whole worn stretch before the service look like
// this jig's alarm.
class DriftAfterAMark : public DriftReport {
 protected:
  void SetUp() override {
    OpenStore("kovit_drift_mark");
    if (IsSkipped() || HasFatalFailure()) return;
    const QDateTime first = QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate);
    for (int n = 1; n <= 43; ++n) {
      auto run =
          Run(QString("m-%1").arg(n, 2, 10, QChar('0')), first.addSecs(60 * n), "J1", "R-77");
      SetChannel5(run, n <= 10 ? 20.0 : n <= 35 ? (n % 2 == 1 ? 10.0 : 10.5) : 13.0);
      Write(Records() + "/" + run.id + ".json", run);
    }
    const auto imported = Import();
    ASSERT_EQ(imported.out, "43 added, 0 already in the store, 0 refused\n") << imported.err;
    auto results = testing::Checked(ResultsStore::Open(where_, OpenMode::kAsItIs));
    ASSERT_TRUE(results);
    ASSERT_TRUE(results->MarkJig(
        {"J1", JigMarkKind::kJigServiced, "R-77", "S1", "2026-12-01T08:10:30.000Z", {}}));
  }
};

TEST_P(DriftAfterAMark, TheWarningsChartIsOfTheRunsSinceTheMark) {
  const auto report = Report({"--format", "html"});
  ASSERT_EQ(report.exit_status, 0) << report.err;
  const QString page = QString::fromStdString(report.out);
  const qsizetype from = page.indexOf("<svg id=\"drift-1\"");
  ASSERT_GE(from, 0) << report.out;
  const QString chart = page.mid(from, page.indexOf("</svg>", from) - from);
  EXPECT_EQ(chart.count("<circle cx="), 33);
  EXPECT_EQ(chart.count("<circle cx=") - chart.count("fill=\"" + page::ChartLineColour().name()),
            8);
  QList<int> rings;
  for (const auto& r :
       QRegularExpression("class=\"break\" data-point=\"([0-9]+)\"").globalMatch(chart)) {
    rings << r.captured(1).toInt();
  }
  EXPECT_EQ(rings, QList<int>({36, 37, 39, 43})) << qPrintable(chart);
  // The runs' numbers along the axis, level, each under its own point: 33 points from the
  // 11th, at every fifth run (the room two digits take).
  QList<int> numbers;
  QList<double> at;
  for (const auto& n : QRegularExpression("<text x=\"([0-9.]+)\" [^>]*text-anchor=\"middle\" "
                                          "data-fit=\"[0-9.]+\">([0-9]+)</text>")
                           .globalMatch(chart)) {
    at << n.captured(1).toDouble();
    numbers << n.captured(2).toInt();
  }
  EXPECT_EQ(numbers, QList<int>({15, 20, 25, 30, 35, 40})) << qPrintable(chart);
  QList<double> points;
  for (const auto& c : QRegularExpression("<circle cx=\"([0-9.]+)\"").globalMatch(chart)) {
    points << c.captured(1).toDouble();
  }
  ASSERT_EQ(points.size(), 33);
  for (qsizetype i = 0; i < numbers.size() && i < at.size(); ++i) {
    EXPECT_DOUBLE_EQ(at[i], points[numbers[i] - 11]) << "run " << numbers[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, DriftAfterAMark, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

INSTANTIATE_TEST_SUITE_P(Backends, DriftReport, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
}  // namespace kovit::store
