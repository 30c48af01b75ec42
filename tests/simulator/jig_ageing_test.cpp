// The jig's relays as a real jig's age: a seeded normal scatter of each switching time, and
// wear that slows a relay by a fixed step for every operation past a count. Timed on the
// jig's own clock: each switching time is found by reading the contact at chosen instants.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numeric>
#include <vector>

#include "protocol/module_protocol.h"
#include "tools/simulator/jig.h"

namespace kovit::simulator {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

// Commands the relay to `on` at `at` (the others off) and finds, to the microsecond, how long
// its input (wired to it, relay k to input k) took to follow: the first instant it reads the
// new level. The contact does not bounce, so the level changes once.
microseconds Switch(Jig& jig, int relay, bool on, Jig::Clock::time_point at) {
  jig.Command(on ? protocol::ChannelBit(relay) : 0, at);
  const auto follows = [&](microseconds after) {
    return protocol::TestBit(jig.Read(at + after), relay - 1) == on;
  };
  microseconds low{0}, high{2s};  // low has not followed yet (or is 0), high has
  if (follows(low)) return low;
  while (high - low > 1us) {
    const microseconds middle = low + (high - low) / 2;
    (follows(middle) ? high : low) = middle;
  }
  return high;
}

// Each operation's switching time, in order: closing on odd operations, opening on even.
std::vector<microseconds> Operate(Jig& jig, int relay, int operations) {
  std::vector<microseconds> times;
  auto at = Jig::Clock::time_point{} + 1h;
  for (int n = 1; n <= operations; ++n) {
    times.push_back(Switch(jig, relay, n % 2 == 1, at));
    at += 3s;  // every switching long over before the next
  }
  return times;
}

struct Spread {
  double mean;
  double deviation;  // the sample's standard deviation
};
Spread SpreadOf(const std::vector<double>& values) {
  const double mean = std::accumulate(values.begin(), values.end(), 0.0) / values.size();
  double squares = 0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  return {mean, std::sqrt(squares / (values.size() - 1))};
}

// The closing times of a relay with 0.4 ms of scatter: centred on the operate time, with the
// asked deviation. Over n = 2000 closings the sample mean's standard error is
// 400 us / sqrt(2000) = 8.9 us and the sample deviation's 400 / sqrt(2 * 2000) = 6.3 us: the
// bounds below are 3.5 standard errors, and the seed makes the draw the same every time.
TEST(JigScatter, HasTheAskedDeviationAroundTheUsualTime) {
  JigSettings settings;
  settings.scatter = {{5, 400us}};
  settings.seed = 20261215;
  Jig jig(settings);
  const auto times = Operate(jig, 5, 4000);
  std::vector<double> closing, opening;
  for (std::size_t i = 0; i < times.size(); ++i) {
    (i % 2 == 0 ? closing : opening).push_back(static_cast<double>(times[i].count()));
  }
  const Spread close = SpreadOf(closing);
  const Spread open = SpreadOf(opening);
  EXPECT_NEAR(close.mean, 8000, 31);
  EXPECT_NEAR(close.deviation, 400, 22);
  EXPECT_NEAR(open.mean, 4000, 31);
  EXPECT_NEAR(open.deviation, 400, 22);
}

// The same seed draws the same times; another seed other times; a relay without scatter
// keeps its exact times beside one with it; and a relay's draws do not depend on what the
// other relays do, so a pattern set that changes replays the relay just the same.
TEST(JigScatter, ReplaysWithItsSeedRelayByRelay) {
  JigSettings settings;
  settings.scatter = {{5, 400us}, {2, 1ms}};
  settings.seed = 7;
  Jig first(settings), again(settings);
  const auto times = Operate(first, 5, 50);
  EXPECT_EQ(Operate(again, 5, 50), times);

  settings.seed = 8;
  Jig other_seed(settings);
  EXPECT_NE(Operate(other_seed, 5, 50), times);

  settings.seed = 7;
  Jig busy(settings);
  for (int n = 0; n < 17; ++n) Switch(busy, 2, n % 2 == 0, Jig::Clock::time_point{} + n * 3s);
  Switch(busy, 2, false, Jig::Clock::time_point{} + 60s);
  EXPECT_EQ(Operate(busy, 5, 50), times);

  Jig plain(settings);
  for (const microseconds t : Operate(plain, 3, 20)) EXPECT_TRUE(t == 8ms || t == 4ms) << t.count();
}

// Wear of 50 us per operation after 10: operations 1 to 10 take the usual 8 ms (closing) and
// 4 ms (opening), operation 10 + k takes k * 50 us longer. With a slow relay the wear adds
// to its slow time, and the count is the relay's own.
TEST(JigWear, AddsItsStepForEveryOperationPastTheCount) {
  const struct {
    const char* name;
    microseconds slow;  // 0: the usual times
    microseconds closing, opening;
  } cases[] = {{"usual relay", 0us, 8ms, 4ms}, {"slow relay", 20ms, 20ms, 20ms}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JigSettings settings;
    settings.wear = {{6, 50us, 10}};
    if (c.slow > 0us) settings.slow = {{6, c.slow}};
    Jig jig(settings);
    const auto times = Operate(jig, 6, 30);
    ASSERT_EQ(jig.Operations(6), 30u);
    EXPECT_EQ(jig.Operations(5), 0u);
    for (int n = 1; n <= 30; ++n) {
      const microseconds usual = n % 2 == 1 ? c.closing : c.opening;
      const microseconds worn = n > 10 ? (n - 10) * 50us : 0us;
      EXPECT_EQ(times[n - 1], usual + worn) << "operation " << n;
    }
  }
}

// Scatter rides on top of the wear: the worn relay's times, less their wear, scatter as a
// fresh relay's do with the same seed.
TEST(JigWear, ScattersAroundTheWornTime) {
  JigSettings fresh;
  fresh.scatter = {{5, 400us}};
  fresh.seed = 3;
  JigSettings worn = fresh;
  worn.wear = {{5, 25us, 4}};
  Jig fresh_jig(fresh), worn_jig(worn);
  const auto fresh_times = Operate(fresh_jig, 5, 40);
  const auto worn_times = Operate(worn_jig, 5, 40);
  for (int n = 1; n <= 40; ++n) {
    const microseconds wear = n > 4 ? (n - 4) * 25us : 0us;
    EXPECT_EQ(worn_times[n - 1], fresh_times[n - 1] + wear) << "operation " << n;
  }
}

}  // namespace
}  // namespace kovit::simulator
