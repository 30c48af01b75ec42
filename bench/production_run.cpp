/*
 * Times whole loopback runs against a simulated pair and works out, from the same simulator, the
 * least time such a run could take. Each pattern set gets a fresh simulator: the poll round trip
 * is measured first, the floor is summed pattern by pattern, and then the runs are timed. Both
 * results go into the caller's figures. A failure is written to the run figure, and the floor
 * figure is then left without a value.
 */
#include "bench/production_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "bench/stats.h"
#include "production/loopback_run.h"
#include "serial/posix_serial_device.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::bench {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration time) {
  return std::chrono::duration<double, std::milli>(time).count();
}

// The median time from a poll to its reply on the simulator's ports: what the program
// cannot go below for each confirming read.
double PollRoundTripMs(serial::PosixSerialDevice& device, const simulator::ModuleSimulator& jig) {
  const auto opened = device.Open(jig.AlarmPath());
  if (opened.handle == serial::kInvalidPortHandle) return -1;
  device.Configure(opened.handle);
  std::vector<double> trips;
  // Polls go out one at a time. One that gets no reply within 50 ms leaves no sample, so it does
  // not pull the median up; only when none is answered is the result -1.
  for (int i = 0; i < 200; ++i) {
    std::uint8_t reply = 0;
    const auto sent = Clock::now();
    device.WriteByte(opened.handle, protocol::kPollRequest);
    const auto got = device.ReadWithin(opened.handle, {&reply, 1}, std::chrono::milliseconds(50));
    if (got.status == serial::SerialDevice::ReadStatus::kRead)
      trips.push_back(Ms(Clock::now() - sent));
  }
  device.Close(opened.handle);
  return trips.empty() ? -1 : Summarise(trips).median;
}

// The slower of the relay times a step has to wait for: operate when a relay goes on,
// release when one goes off.
double RelayTimeMs(std::uint8_t before, std::uint8_t after, const simulator::JigSettings& jig) {
  double slowest = 0;
  // A set bit that was clear is a relay going on, a clear bit that was set is one going off. From
  // 01 to 10 both happen at once, so with 8 ms and 4 ms the step waits 8; from 11 to 01 it waits
  // 4.
  if ((after & ~before) != 0) slowest = std::max(slowest, Ms(jig.operate));
  if ((before & ~after) != 0) slowest = std::max(slowest, Ms(jig.release));
  return slowest;
}

}  // namespace

void MeasureProduction(int runs, Figures& figures) {
  for (const bool full : {true, false}) {
    const std::string name = full ? "production full set: " : "production quick set: ";
    // This reference is still used after the next line adds another entry, so the container must
    // not move its entries on insertion.
    Figure& run_ms = figures[name + "run"];
    Figure& floor_ms = figures[name + "floor"];
    simulator::ModuleSimulator simulator;
    const simulator::JigSettings jig;  // 8 ms operate, 4 ms release, no bounce
    simulator.PlaceOnJig(jig);
    serial::PosixSerialDevice device;
    const double round_trip_ms = PollRoundTripMs(device, simulator);
    if (round_trip_ms < 0) {
      run_ms = NotMeasured("the simulator did not answer");
      continue;
    }
    record::JigSetup setup{simulator.AlarmPath(),
                           simulator.RelayPath(),
                           {},
                           full ? record::PatternSet::kFull : record::PatternSet::kQuick,
                           {}};
    double floor = 0;
    // Each step's cost depends on the pattern before it, so the sum has to follow the order of the
    // run, starting from all relays off. With, say, 2 confirming reads of 0.1 ms, a step that
    // turns a relay on adds 8.2 ms.
    std::uint8_t before = protocol::kAllRelaysOff;
    for (const std::uint8_t pattern : record::Patterns(setup.patterns)) {
      floor += RelayTimeMs(before, pattern, jig) + setup.limits.confirm_reads * round_trip_ms;
      before = pattern;
    }
    std::vector<double> times;
    std::atomic<bool> stop{false};
    // The first run that does not pass fills in the failure, which ends the loop and discards the
    // times gathered so far.
    for (int run = 0; run < runs && run_ms.failure.empty(); ++run) {
      const auto start = Clock::now();
      const auto result = production::RunLoopback(device, setup, stop);
      times.push_back(Ms(Clock::now() - start));
      if (result.outcome != record::Outcome::kPass) {
        run_ms =
            NotMeasured(std::string("a good pair did not pass: ") + record::Name(result.outcome));
      }
    }
    if (!run_ms.failure.empty()) continue;
    run_ms = Once(Summarise(times).median, "%.1f ms");
    floor_ms = Once(floor, "%.1f ms");
  }
}

}  // namespace kovit::bench
