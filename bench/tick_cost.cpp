// What one tick costs the tester's logic, and which calls it makes.
#include <time.h>

#include <chrono>
#include <thread>

#include "bench/measurements.h"
#include "bench/syscall_counter.h"
#include "core/tester.h"
#include "serial/posix_serial_device.h"
#include "tests/support/tester_rig.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::bench {

namespace {

// CPU time used by the calling thread alone, so sleeping and the work of other threads stay out of
// the figure. A reading of 0 s and 2,500 ns gives 2.5.
double ThreadCpuMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

// A descriptor with no entry had no such call counted, so it reads as 0 rather than as an error.
int At(const std::map<int, int>& counts, int fd) {
  const auto it = counts.find(fd);
  return it == counts.end() ? 0 : it->second;
}

}  // namespace

TickCost MeasureTickCost(int ticks) {
  simulator::ModuleSimulator simulator;
  testing::TesterRig<serial::PosixSerialDevice> rig;
  core::Tester& tester = rig.tester;
  tester.cbAlarmsPortChange(simulator.AlarmPath());
  tester.cbRelaysPortChange(simulator.RelayPath());
  // DoRelays reads the assignment from the view on each tick, so the selector must name relay 1
  // before the ticks start; cbARChange then brings the locks in line.
  rig.view.selectors[1] = 1;
  tester.cbARChange(1);
  tester.bStartClick();
  const int alarm_fd = static_cast<int>(tester.AlarmsPortHandle());
  const int relay_fd = static_cast<int>(tester.RelaysPortHandle());

  TickCost cost;
  cost.ticks = ticks;
  std::vector<double> busy;
  for (int i = 0; i < ticks; ++i) {
    // Input 1 flips every tick, so relay 1 switches every tick: the costliest steady case.
    simulator.SetInputs(i % 2 ? 0x01 : 0x00);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the reply is waiting
    // Counting encloses the clock readings, and the sleep comes before both. The difference is
    // taken before push_back may grow the vector, so that growth is in no sample.
    StartCounting();
    const double before = ThreadCpuMicroseconds();
    tester.Timer1Timer();
    busy.push_back(ThreadCpuMicroseconds() - before);
    const SyscallCounts counts = StopCounting();

    const int alarm_writes = At(counts.writes, alarm_fd);
    const int alarm_reads = At(counts.ioctls, alarm_fd);  // one status call per read attempt
    const int relay_writes = At(counts.writes, relay_fd);
    cost.alarm_writes += alarm_writes;
    cost.alarm_status_calls += alarm_reads;
    cost.alarm_reads += At(counts.reads, alarm_fd);
    cost.relay_writes += relay_writes;
    cost.waits += counts.waits;
    // The peaks are kept tick by tick, because the sums beside them become averages after the
    // loop: 200 writes over 100 ticks end as 2.
    cost.alarm_writes_max = std::max(cost.alarm_writes_max, alarm_writes);
    cost.alarm_read_calls_max = std::max(cost.alarm_read_calls_max, alarm_reads);
    cost.relay_writes_max = std::max(cost.relay_writes_max, relay_writes);
  }
  cost.alarm_writes /= ticks;
  cost.alarm_status_calls /= ticks;
  cost.alarm_reads /= ticks;
  cost.relay_writes /= ticks;
  cost.busy_cpu_us = Summarise(busy);

  // The caption now reads as running, so this click takes the stop branch and clears Running. The
  // ticks below then measure RunTick's early return.
  tester.bStartClick();  // stop
  std::vector<double> idle;
  for (int i = 0; i < ticks; ++i) {
    const double before = ThreadCpuMicroseconds();
    tester.Timer1Timer();
    idle.push_back(ThreadCpuMicroseconds() - before);
  }
  cost.idle_cpu_us = Summarise(idle);
  return cost;
}

}  // namespace kovit::bench
