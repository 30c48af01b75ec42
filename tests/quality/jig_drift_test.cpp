// A line's day on one jig: good alarm modules tested one after another against the same
// known-good relay module, on a simulated jig whose relays scatter 0.4 ms, played on real
// pseudo-terminals. When relay 5 starts to wear after the baseline, the drift warning must
// name it before any run marks it marginal and before any unit fails on it; on a jig that
// only scatters the same runs give no warning.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "production/loopback_run.h"
#include "quality/drift_warning.h"
#include "quality/run_points.h"
#include "record/margins.h"
#include "serial/posix_serial_device.h"
#include "tests/production/test_limits.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::quality {
namespace {

using namespace std::chrono_literals;

// A quick run operates each relay 4 times (0x55 0x66 0x78 0x80, then all off): relay 5
// closes, opens, closes, opens. It starts wearing after run 30 (operation 120), 1 ms per
// operation: about 4 ms slower a run, well past the baseline of runs 1..25.
constexpr int kWornRelay = 5;
constexpr int kRuns = 90;
constexpr std::uint64_t kWearAfter = 120;
constexpr auto kWearPerOperation = 1ms;

struct Day {
  std::optional<int> first_warning;  // run number, 1-based
  std::vector<int> warned_channels;  // of the first warning
  std::optional<int> first_marginal;
  std::optional<int> first_fail;
  int runs = 0;
};

// Tests `runs` units one after another on the jig, or until one fails.
Day TestOneAfterAnother(const simulator::JigSettings& jig, const record::Limits& limits, int runs) {
  simulator::ModuleSimulator simulator;
  simulator.PlaceOnJig(jig);
  std::vector<ChannelSeries> series;
  for (int channel = 1; channel <= protocol::kChannels; ++channel) series.push_back({channel, {}});
  const double settle_limit_ms = std::chrono::duration<double, std::milli>(limits.settle).count();
  Day day;
  std::atomic<bool> stop{false};
  for (int run = 1; run <= runs; ++run) {
    serial::PosixSerialDevice device;
    const record::JigSetup setup{
        simulator.AlarmPath(), simulator.RelayPath(), {}, record::PatternSet::kQuick, limits};
    const record::RunResult result = production::RunLoopback(device, setup, stop);
    EXPECT_FALSE(result.error) << "run " << run << ": " << result.error->where << ": "
                               << result.error->text;
    ++day.runs;
    const RunPoints points = PointsOf(result);
    for (int c = 0; c < protocol::kChannels; ++c) {
      if (points[c]) series[c].points.push_back(*points[c]);
    }
    if (!day.first_warning) {
      const auto warnings = WarningsOf(series, settle_limit_ms);
      if (!warnings.empty()) {
        day.first_warning = run;
        for (const DriftWarning& w : warnings) day.warned_channels.push_back(w.channel);
      }
    }
    if (!day.first_marginal && !record::MarginsOf(result.steps, limits).marginal.empty()) {
      day.first_marginal = run;
    }
    if (result.outcome == record::Outcome::kFail) {
      day.first_fail = run;
      break;  // the station stops the line at a failing known-good pair
    }
  }
  return day;
}

std::string Said(const std::optional<int>& run) {
  return run ? std::to_string(*run) : std::string("none");
}

TEST(JigDrift, WarnsOfTheWearingRelayBeforeItMarksOrFailsAUnit) {
  // The busy machine's limits: the settle limit 200 ms, marginal past 160 ms.
  const record::Limits limits = kovit::testing::kBusyMachineLimits;

  simulator::JigSettings scattering;
  for (int relay = 1; relay <= protocol::kChannels; ++relay) {
    scattering.scatter.push_back({relay, 400us});
  }
  scattering.seed = 5;
  simulator::JigSettings wearing = scattering;
  wearing.wear = {{kWornRelay, kWearPerOperation, kWearAfter}};

  const Day worn = TestOneAfterAnother(wearing, limits, kRuns);
  std::cout << "wearing jig: warning at run " << Said(worn.first_warning)
            << ", first marginal at run " << Said(worn.first_marginal) << ", first FAIL at run "
            << Said(worn.first_fail) << std::endl;
  ASSERT_TRUE(worn.first_warning);
  EXPECT_EQ(worn.warned_channels, std::vector<int>{kWornRelay});
  EXPECT_GT(*worn.first_warning, static_cast<int>(kWearAfter / 4));
  ASSERT_TRUE(worn.first_marginal) << "the wear never reached the marginal share";
  EXPECT_LT(*worn.first_warning, *worn.first_marginal);
  if (worn.first_fail) {
    EXPECT_LT(*worn.first_warning, *worn.first_fail);
  }

  const Day steady = TestOneAfterAnother(scattering, limits, worn.runs);
  std::cout << "scattering jig, " << steady.runs << " runs: warning at run "
            << Said(steady.first_warning) << std::endl;
  EXPECT_EQ(steady.runs, worn.runs);
  EXPECT_FALSE(steady.first_warning) << "channels " << steady.warned_channels.size();
  EXPECT_FALSE(steady.first_fail);
}

}  // namespace
}  // namespace kovit::quality
