// The verdict is a measurement of the modules alone: the adapter's reply latency and a busy
// machine widen a settle time's bounds, never push a good channel past its limit; a relay
// slower than a whole step is named slow; a relay near its limit passes marked marginal. An
// adapter slower than the reply time-out is the station's ERROR, never the unit's FAIL.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "production/loopback_run.h"
#include "serial/posix_serial_device.h"
#include "tests/production/relays_end_off.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::production {

using namespace kovit::record;
namespace {

using kovit::testing::RelaysEndOff;

using namespace std::chrono_literals;

struct BoundsCase {
  const char* name;
  std::chrono::milliseconds reply_delay;  // what the adapter holds each reply
  std::chrono::microseconds operate;      // the jig's relays
  std::chrono::microseconds release;
  std::vector<std::pair<int, std::chrono::microseconds>> slow;  // relay, its time
  Limits limits;
  Outcome outcome;
  std::optional<FaultKind> fault;  // on `channel`
  int channel;
  bool marginal;  // `channel` passes marked marginal
  // The run is an ERROR whose text says each of these; the unit is not judged.
  std::vector<std::string> error_says{};
};

void PrintTo(const BoundsCase& c, std::ostream* os) {
  *os << c.name;
}

// The shipped settle limit of 30 ms, with steps and replies long enough for any adapter, and
// for a simulator whose thread a loaded machine (a sanitizer build beside other work) holds
// up for a while: a reply later than twice the time-out is rightly the line's ERROR.
Limits LineLimits() {
  Limits limits;
  limits.step = 600ms;
  limits.reply = 250ms;
  return limits;
}

// A settle limit wide enough that a busy machine's delays, which only ever add to a relay's
// time, cannot carry a relay at 84 % of it past it.
Limits WideLimits() {
  Limits limits = LineLimits();
  limits.settle = 400ms;
  return limits;
}

// The shipped reply time-out of 50 ms.
Limits ShippedTimeOut() {
  Limits limits = LineLimits();
  limits.reply = Limits{}.reply;
  return limits;
}

// The round trip a late reply's ERROR names: "... came 60.2 ms after its poll ...".
double NamedLatencyMs(const std::string& text) {
  const auto at = text.find(" ms after its poll");
  if (at == std::string::npos) return 0;
  const auto start = text.rfind(' ', at - 1);
  return std::atof(text.c_str() + start + 1);
}

class SettleBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(SettleBounds, JudgeTheModulesNotTheAdapter) {
  const BoundsCase& c = GetParam();
  simulator::ModuleSimulator simulator;
  simulator::JigSettings jig;
  jig.operate = c.operate;
  jig.release = c.release;
  jig.slow = c.slow;
  simulator.PlaceOnJig(jig);
  simulator::AlarmBehaviour behaviour;
  behaviour.reply_delay = c.reply_delay;
  simulator.SetAlarmBehaviour(behaviour);

  serial::PosixSerialDevice device;
  const JigSetup setup{
      simulator.AlarmPath(), simulator.RelayPath(), {}, PatternSet::kFull, c.limits};
  std::atomic<bool> stop{false};
  // The latency is told before the first step: before the unit is tested.
  std::vector<std::string> told;
  const RunResult result = RunLoopback(
      device, setup, stop, [&](const StepResult&, int) { told.push_back("step"); },
      [&](const ReplyLatency&) { told.push_back("latency"); });
  if (!c.error_says.empty()) {
    // Every reply later than the time-out would be taken for the next poll's.
    ASSERT_TRUE(result.error) << Name(result.outcome);
    EXPECT_EQ(Name(result.outcome), std::string(Name(Outcome::kError)));
    EXPECT_TRUE(result.steps.empty()) << "the unit was tested on a line too slow for it";
    EXPECT_TRUE(result.faults.empty());
    for (const std::string& words : c.error_says) {
      EXPECT_NE(result.error->text.find(words), std::string::npos)
          << "no '" << words << "' in: " << result.error->text;
    }
    // The latency named is the adapter's, past the time-out. (A poll's send is stamped once the
    // write returns, which a busy machine may delay: a few milliseconds short at most.)
    const double named = NamedLatencyMs(result.error->text);
    EXPECT_GT(named, static_cast<double>(c.limits.reply.count())) << result.error->text;
    EXPECT_GE(named, c.reply_delay.count() * 0.85) << result.error->text;
    EXPECT_GE(result.latency.max, std::chrono::duration_cast<Micros>(c.reply_delay) * 85 / 100);
    EXPECT_TRUE(RelaysEndOff(simulator));
    return;
  }
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.front(), "latency");
  EXPECT_EQ(std::count(told.begin(), told.end(), "latency"), 1);
  ASSERT_FALSE(result.error) << result.error->where << ": " << result.error->text;
  std::string named;
  for (const Fault& fault : result.faults) named += fault.text + "; ";
  EXPECT_EQ(Name(result.outcome), std::string(Name(c.outcome))) << named;
  if (c.fault) {
    ASSERT_EQ(result.faults.size(), 1u) << named;
    EXPECT_EQ(Name(result.faults[0].kind), std::string(Name(*c.fault))) << named;
    EXPECT_EQ(result.faults[0].channel, c.channel) << named;
  } else {
    EXPECT_TRUE(result.faults.empty()) << named;
  }
  // The adapter's latency is measured before the first step, with nothing moving. (The
  // simulator holds a reply from when its thread saw the poll, which a busy machine makes a
  // little late or early: within a fifth.)
  EXPECT_GE(result.latency.median, std::chrono::duration_cast<Micros>(c.reply_delay) * 4 / 5);
  EXPECT_LE(result.latency.min, result.latency.median);
  EXPECT_LE(result.latency.median, result.latency.max);

  bool marked = false;
  for (const StepResult& step : result.steps) {
    for (int ch = 0; ch < protocol::kChannels; ++ch) {
      const ChannelMeasurement& m = step.channels[ch];
      if (!m.settle) continue;
      SCOPED_TRACE("step " + std::to_string(step.index) + " input " + std::to_string(ch + 1));
      // Both bounds are kept, in order; the latest takes in the adapter's hold.
      ASSERT_TRUE(m.settled_after);
      EXPECT_LE(*m.settled_after, *m.settle);
      if (m.verdict == ChannelVerdict::kMarginal) {
        marked = true;
        EXPECT_EQ(ch + 1, c.channel) << "a good channel was marked marginal";
      }
    }
  }
  EXPECT_EQ(marked, c.marginal);
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, SettleBounds,
    ::testing::Values(
        // A good pair (relays of 2 and 1 ms) behind an adapter that holds each reply.
        BoundsCase{
            "GoodPairNoLatency", 0ms, 2ms, 1ms, {}, LineLimits(), Outcome::kPass, {}, 0, false},
        BoundsCase{"GoodPairUsbLatencyTimer16ms",
                   16ms,
                   2ms,
                   1ms,
                   {},
                   LineLimits(),
                   Outcome::kPass,
                   {},
                   0,
                   false},
        BoundsCase{"GoodPairReplyHeld35ms",
                   35ms,
                   2ms,
                   1ms,
                   {},
                   LineLimits(),
                   Outcome::kPass,
                   {},
                   0,
                   false},
        // A relay slower than the step limit shows its level a step late: slow, not wrong.
        BoundsCase{"RelaySlowerThanAStep",
                   0ms,
                   2ms,
                   1ms,
                   {{5, 700ms}},
                   LineLimits(),
                   Outcome::kFail,
                   FaultKind::kSlow,
                   5,
                   false},
        BoundsCase{"RelaySlowerThanAStepBehindLatency",
                   16ms,
                   2ms,
                   1ms,
                   {{3, 700ms}},
                   LineLimits(),
                   Outcome::kFail,
                   FaultKind::kSlow,
                   3,
                   false},
        // A relay at 84 % of its limit passes, marked; its good neighbours are not.
        BoundsCase{"RelayNearItsLimitIsMarginal",
                   0ms,
                   8ms,
                   4ms,
                   {{6, 336ms}},
                   WideLimits(),
                   Outcome::kPass,
                   {},
                   6,
                   true},
        // An adapter that holds each reply longer than the time-out: its late replies would
        // be taken for the next polls', so the station cannot test until the time-out is
        // raised.
        BoundsCase{"ReplyHeld60msPastTheShippedTimeOut",
                   60ms,
                   2ms,
                   1ms,
                   {},
                   ShippedTimeOut(),
                   Outcome::kError,
                   {},
                   0,
                   false,
                   {"reply time-out of 50 ms", "ms after its poll", "serial adapter",
                    "latency timer", "alarm module itself"}},
        BoundsCase{"ReplyHeld60msTimeOutRaised",
                   60ms,
                   2ms,
                   1ms,
                   {},
                   LineLimits(),
                   Outcome::kPass,
                   {},
                   0,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kovit::production
