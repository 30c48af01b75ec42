// kovit-production-test --report capability over a store's runs, on SQLite and on a
// PostgreSQL database of the test's own: the figures worked by hand below.
#include <gtest/gtest.h>

#include "record/record.h"
#include "tests/store/report_over_runs.h"
#include "tests/store/sample_runs.h"

namespace kovit::store {
namespace {

using namespace std::chrono;
using record::ChannelVerdict;
using record::Outcome;

// Channel 1 scatters, channel 3 runs close to the limit, the rest settle alike. Runs in the
// order they started, each channel's earliest bound in every step (ms), its latest 1.1 ms on:
//   channel 1: 10 12 11 13  9 11
//   channel 3: 26 27 25 26 27 25   (marked marginal from 85 % of 30 ms = 25.5 ms: runs 1 2 4 5)
//   others:    7.4 throughout
// Worked by hand against the 30 ms limit (d2 = 1.128):
//   channel 1: mean 11, Σ(x − mean)² = 10, s = √2 = 1.414214; moving ranges 2 1 2 4 2,
//     MR̄ = 2.2, σ̂ = 1.950355; Cpk = 19 / 5.851064 = 3.25, Ppk = 19 / 4.242641 = 4.48.
//   channel 3: mean 26, Σ(x − mean)² = 4, s = √0.8 = 0.894427; moving ranges 1 2 1 1 2,
//     MR̄ = 1.4, σ̂ = 1.241135; Cpk = 4 / 3.723404 = 1.07 (watch), Ppk = 4 / 2.683282 = 1.49;
//     marginal in 4 of 6 runs, 66.7 %.
//   the others: no spread.
// Apart from them: a reference run and a run with a known-good relay module (one run each),
// and a run whose poll took 4 ms, more than a tenth of the limit.
// On jig J2, 20 runs whose relay 5 wears: channel 5 at 10, 11, 12, … 29 ms in run order, the
// others at 7.4 throughout (no spread):
//   mean 19.5, Σ(x − mean)² = 2 · (0.5² + 1.5² + … + 9.5²) = 665, s = √(665 / 19) = √35 =
//   5.916080; every moving range 1, σ̂ = 1 / 1.128 = 0.886525. Cpk = 10.5 / 2.659574 = 3.95,
//   which alone marked nothing; Ppk = 10.5 / 17.748239 = 0.59: act. s / σ̂ = 6.67: drifting.
//   Marked marginal from 25.5 ms: the runs at 26 to 29 ms, 4 of 20, 0.2.
// Among them, after the sixth, a unit whose inputs 1 and 3 are stuck at 0: those two read
// wrong (0 ms where a step asked for the level they were stuck at), no settle time; and one
// whose inputs 1 and 3 chattered past the limit until the step's 300 ms ran out (their last
// bounce at 299.9 ms), no settle time either. Their other channels count like any run's (8
// runs of 7.4 ms).
class CapabilityReport : public testing::ReportOverRuns {
 protected:
  void SetUp() override {
    OpenStore("kovit_capability");
    if (IsSkipped() || HasFatalFailure()) return;
    const QString records = Records();
    const double channel_1[] = {10, 12, 11, 13, 9, 11};
    const double channel_3[] = {26, 27, 25, 26, 27, 25};
    const QDateTime first = QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate);
    for (int n = 0; n < 6; ++n) {
      // Ids and file names against the order the runs started: the order is the start's.
      auto run = Run(QString("run-%1").arg(9 - n), first.addSecs(60 * n));
      for (auto& step : run.result.steps) {
        Set(step, 1, channel_1[n], ChannelVerdict::kPass);
        Set(step, 3, channel_3[n],
            channel_3[n] >= 25.5 ? ChannelVerdict::kMarginal : ChannelVerdict::kPass);
      }
      Write(records + QString("/%1.json").arg(9 - n), run);
    }
    auto stuck = Run("stuck", first.addSecs(390));
    stuck.result.outcome = Outcome::kFail;
    for (auto& step : stuck.result.steps) {
      Set(step, 1, 0, ChannelVerdict::kWrong);
      Set(step, 3, 0, ChannelVerdict::kWrong);
    }
    stuck.result.faults = {{record::FaultKind::kStuckAt0, 1, 0, 2, "channel 1 stuck at 0"},
                           {record::FaultKind::kStuckAt0, 3, 0, 2, "channel 3 stuck at 0"}};
    stuck.result.first_failing_step = 2;
    Write(records + "/stuck.json", stuck);
    auto chatter = Run("chatter", first.addSecs(420));
    chatter.result.outcome = Outcome::kFail;
    // In the walking one's step that switches each on.
    for (const int channel : {1, 3}) {
      Set(chatter.result.steps[channel], channel, 299.9, ChannelVerdict::kChattering);
    }
    chatter.result.faults = {{record::FaultKind::kChattering, 1, 0, 2, "channel 1 chattering"},
                             {record::FaultKind::kChattering, 3, 0, 4, "channel 3 chattering"}};
    chatter.result.first_failing_step = 2;
    Write(records + "/chatter.json", chatter);
    auto reference = Run("reference", first.addSecs(600));
    reference.reference = true;
    Write(records + "/reference.json", reference);
    auto gold = Run("gold", first.addSecs(660));
    gold.known_good = record::KnownGood::kRelay;
    Write(records + "/gold.json", gold);
    auto coarse = Run("coarse", first.addSecs(720));
    coarse.result.resolution = microseconds(4000);
    Write(records + "/coarse.json", coarse);
    for (int n = 0; n < 20; ++n) {
      auto worn = Run(QString("worn-%1").arg(n), first.addSecs(3600 + 60 * n));
      worn.jig = "J2";
      for (auto& step : worn.result.steps) {
        Set(step, 5, 10 + n, 10 + n >= 25.5 ? ChannelVerdict::kMarginal : ChannelVerdict::kPass);
      }
      Write(records + "/" + worn.id + ".json", worn);
    }
    const auto imported = Import();
    ASSERT_EQ(imported.out, "31 added, 0 already in the store, 0 refused\n") << imported.err;
  }

  static record::RunRecord Run(const QString& id, const QDateTime& at) {
    auto run = testing::SampleRun(id, ("A-" + id).toStdString(), ("R-" + id).toStdString(),
                                  Outcome::kPass, at);
    run.jig = "J1";
    run.lot = "L7";
    run.setup.limits.marginal_percent = 85;
    return run;
  }
  static void Set(record::StepResult& step, int channel, double earliest_ms,
                  ChannelVerdict verdict) {
    auto& m = step.channels[channel - 1];
    m.settled_after = microseconds(qRound64(earliest_ms * 1000));
    m.settle = microseconds(qRound64((earliest_ms + 1.1) * 1000));
    m.verdict = verdict;
  }
  testing::ProgramOutcome Report(const std::vector<std::string>& more) {
    return ReportOverRuns::Report("capability", more);
  }
};

TEST_P(CapabilityReport, GivesTheFiguresWorkedByHand) {
  const auto report = Report({"--format", "csv"});
  ASSERT_EQ(report.exit_status, 0) << report.err;
  const auto one_run = [](const std::string& measured, const std::string& figures) {
    std::string rows;
    for (int channel = 1; channel <= 8; ++channel) {
      rows += "J1,30,full," + measured + "," + std::to_string(channel) + ",1,7.400,8.500," +
              figures + ",—,0,,\r\n";
    }
    return rows;
  };
  // As the store sorts them: by jig, by what the runs measured, the coarse runs after the rest.
  std::string expected =
      "jig,settle limit (ms),patterns,runs of,channel,runs,mean (ms),mean latest (ms),Cpk,Ppk,"
      "marginal,mark,drift\r\n" +
      one_run("known-good relay", "— one run");
  for (int channel = 1; channel <= 8; ++channel) {
    expected += channel == 1   ? "J1,30,full,pair,1,6,11.000,12.100,3.25,4.48,0,,\r\n"
                : channel == 3 ? "J1,30,full,pair,3,6,26.000,27.100,1.07,1.49,0.666667,watch,\r\n"
                               : "J1,30,full,pair," + std::to_string(channel) +
                                     ",8,7.400,8.500,— no spread,—,0,,\r\n";
  }
  expected += one_run("pair", "cannot tell (resolution 4 ms)") + one_run("reference", "— one run");
  for (int channel = 1; channel <= 8; ++channel) {
    expected += channel == 5 ? "J2,30,full,pair,5,20,19.500,20.600,3.95,0.59,0.2,act,drifting\r\n"
                             : "J2,30,full,pair," + std::to_string(channel) +
                                   ",20,7.400,8.500,— no spread,—,0,,\r\n";
  }
  EXPECT_EQ(report.out, expected);
}

// By lot beside the jig: the same figures under the lot's column; and as text.
TEST_P(CapabilityReport, ByLotBesideTheJig) {
  const auto csv = Report({"--by", "lot", "--format", "csv"});
  ASSERT_EQ(csv.exit_status, 0) << csv.err;
  EXPECT_EQ(csv.out.rfind("jig,lot,settle limit (ms),", 0), 0u) << csv.out;
  EXPECT_NE(csv.out.find("\r\nJ1,L7,30,full,pair,3,6,26.000,27.100,1.07,1.49,0.666667,watch,\r\n"),
            std::string::npos)
      << csv.out;
  const auto text = Report({"--by", "lot"});
  ASSERT_EQ(text.exit_status, 0) << text.err;
  EXPECT_EQ(text.out.rfind("jig  lot  settle limit (ms)  ", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("cannot tell (resolution 4 ms)"), std::string::npos) << text.out;
}

// On a page, the channel to watch and the drifting one to act on have their settle times drawn
// against the limit; the channels without a mark have no chart.
TEST_P(CapabilityReport, APageDrawsTheChannelsToWatch) {
  const auto page = Report({"--format", "html"});
  ASSERT_EQ(page.exit_status, 0) << page.err;
  const QString html = QString::fromStdString(page.out);
  EXPECT_EQ(html.count("<svg id="), 2) << page.out;
  EXPECT_TRUE(html.contains("id=\"capability-1\"")) << page.out;
  EXPECT_TRUE(html.contains("J1, channel 3")) << page.out;
  EXPECT_TRUE(html.contains("id=\"capability-2\"")) << page.out;
  EXPECT_TRUE(html.contains("J2, channel 5")) << page.out;
  EXPECT_TRUE(html.contains("<td>drifting</td>")) << page.out;
  EXPECT_FALSE(html.contains("<h2></h2>")) << "an empty heading where the one part has none";
}

INSTANTIATE_TEST_SUITE_P(Backends, CapabilityReport, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
}  // namespace kovit::store
