// The real window polling the simulator: latency from an input to its relay, the timer's
// regularity, and what the window costs in CPU.
#include <time.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QSpinBox>
#include <QTimer>
#include <chrono>
#include <random>

#include "bench/measurements.h"
#include "serial/port_list.h"
#include "serial/posix_serial_device.h"
#include "tools/simulator/module_simulator.h"
#include "ui/tform1.h"

namespace kovit::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Waits without blocking the thread, so the window's timer and events go on being served. The span
// is cut to whole milliseconds: 2,700 us waits 2 ms, and anything under 1 ms becomes 0.
void RunEventsFor(std::chrono::microseconds span) {
  QEventLoop loop;
  QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(span).count(),
                     Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// The window's thread alone: the simulator answering on its own thread is not the tester.
double TesterCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

double Milliseconds(Clock::duration span) {
  return std::chrono::duration<double, std::milli>(span).count();
}

// A window on the simulator's lines, input 1 assigned to relay 1, polling.
struct Bench {
  // The order of the members is needed: the port list asks the simulator for its paths, and the
  // window is built on the device and the ports. Destruction runs the other way, window first.
  simulator::ModuleSimulator simulator;
  serial::PosixSerialDevice device;
  serial::FixedPortList ports{{simulator.AlarmPath(), simulator.RelayPath()}};
  ui::TForm1 window{device, ports};

  // The ports, the assignment and the interval are all set before Start. Without `start` the lines
  // are open but Running stays 0.
  explicit Bench(int interval_ms, bool start = true) {
    window.show();
    core::Tester& tester = window.TesterLogic();
    tester.cbAlarmsPortChange(simulator.AlarmPath());
    tester.cbRelaysPortChange(simulator.RelayPath());
    window.findChild<QComboBox*>("cbAR1")->setCurrentIndex(0);
    tester.cbARChange(1);
    window.findChild<QSpinBox*>("seInterval")->setValue(interval_ms);
    if (start) tester.bStartClick();
  }
  // The members are still alive while this body runs, so the handles can be read from the window's
  // logic and closed through the device.
  ~Bench() {
    core::Tester& tester = window.TesterLogic();
    device.Close(tester.AlarmsPortHandle());
    device.Close(tester.RelaysPortHandle());
  }
};

}  // namespace

WindowTiming MeasureWindowTiming(int interval_ms, int latency_samples, int jitter_seconds) {
  Bench bench(interval_ms);
  const auto interval = std::chrono::milliseconds(interval_ms);
  WindowTiming timing;
  timing.interval_ms = interval_ms;

  std::vector<Clock::time_point> ticks;
  QObject::connect(bench.window.findChild<QTimer*>("Timer1"), &QTimer::timeout,
                   [&] { ticks.push_back(Clock::now()); });

  // Latency: change input 1 at a random point of the tick cycle, and find the first relay
  // byte that carries relay 1 in the new state.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> phase_us(0, interval_ms * 1000);
  std::vector<double> latencies;
  std::uint8_t inputs = 0;
  // Lets the bytes sent by Start and the first polls pass before sampling begins.
  RunEventsFor(3 * interval);
  for (int sample = 0; sample < latency_samples; ++sample) {
    RunEventsFor(std::chrono::microseconds(phase_us(random)));
    // Flipping on each sample means relay 1 has to change each time; `inputs` is only ever 0 or 1,
    // so it compares directly with the byte's lowest bit.
    inputs ^= 0x01;
    // Taken before the change, so that no byte answering it can be missed. A byte sent between the
    // two lines is turned away by the `at >= changed` test.
    const std::size_t seen = bench.simulator.RelayByteCount();
    bench.simulator.SetInputs(inputs);
    const auto changed = bench.simulator.InputsChangedAt();
    // At an interval of 10 ms this allows 1,040 ms. A sample that runs out of time adds no
    // latency, so timing.samples can be lower than the number asked for.
    const auto deadline = Clock::now() + 4 * interval + std::chrono::seconds(1);
    bool followed = false;
    while (!followed && Clock::now() < deadline) {
      // The window polls on this thread, so its events must run while we wait. The 1 ms step does
      // not round the result, which comes from the simulator's own timestamps.
      RunEventsFor(std::chrono::milliseconds(1));
      for (const auto& [at, byte] : bench.simulator.RelayBytes(seen)) {
        if ((byte & 0x01) == inputs && at >= changed) {
          latencies.push_back(Milliseconds(at - changed));
          followed = true;
          break;
        }
      }
    }
  }
  timing.samples = static_cast<int>(latencies.size());
  timing.latency_ms = Summarise(latencies);

  // Jitter and CPU: the timer left alone, as the operator's tester runs.
  ticks.clear();
  const double cpu_before = TesterCpuSeconds();
  const auto wall_before = Clock::now();
  RunEventsFor(std::chrono::seconds(jitter_seconds));
  // CPU seconds over wall seconds: 0.05 s used in 10 s gives 0.5%.
  timing.cpu_percent =
      100.0 * (TesterCpuSeconds() - cpu_before) / (Milliseconds(Clock::now() - wall_before) / 1000);
  std::vector<double> deviations;
  // Each gap between neighbouring ticks is compared with the nominal interval, early or late
  // alike: a gap of 10.4 ms at 10 ms counts as 0.4. Fewer than two ticks leave the list empty.
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    deviations.push_back(std::abs(Milliseconds(ticks[i] - ticks[i - 1]) - interval_ms));
  }
  timing.jitter_ms = Summarise(deviations);
  return timing;
}

// The first second is left out, so that the work of showing the window does not count as idle
// cost.
double MeasureStoppedCpuPercent(int seconds) {
  Bench bench(500, /*start=*/false);
  RunEventsFor(std::chrono::seconds(1));
  const double cpu_before = TesterCpuSeconds();
  const auto wall_before = Clock::now();
  RunEventsFor(std::chrono::seconds(seconds));
  return 100.0 * (TesterCpuSeconds() - cpu_before) /
         (Milliseconds(Clock::now() - wall_before) / 1000);
}

int RunSoak(double minutes) {
  Bench bench(10);
  // Fractions of a minute are allowed, but the end is checked only between 10-second steps: 0.1
  // minutes still runs for 10 s.
  const auto end = Clock::now() + std::chrono::duration<double, std::ratio<60>>(minutes);
  std::printf("%8s %12s %10s\n", "second", "rss KiB", "polls");
  const auto started = Clock::now();
  while (Clock::now() < end) {
    RunEventsFor(std::chrono::seconds(10));
    bench.simulator.SetInputs(bench.simulator.Inputs() ^ 0x01);
    // The simulator lives in this process, so a history left to grow would show up in the memory
    // figure being watched.
    bench.simulator.ClearHistory();
    long rss_kib = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, status)) {
        // Only the VmRSS line converts a number; if it is not found, the row shows 0.
        if (std::sscanf(line, "VmRSS: %ld", &rss_kib) == 1) break;
      }
      std::fclose(status);
    }
    std::printf("%8.0f %12ld %10zu\n", Milliseconds(Clock::now() - started) / 1000, rss_kib,
                bench.simulator.PollsAnswered());
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace kovit::bench
