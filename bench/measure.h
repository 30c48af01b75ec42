#pragma once

#include <string>
#include <vector>

#include "bench/stats.h"

namespace kovit::bench {

// What the runs share: this program (the probes are it, started again), the X display
// the windows go to, and how long each measurement lasts.
struct Setup {
  std::string self;
  std::string display;            // ":90"
  std::string runtime_directory;  // the probes' XDG_RUNTIME_DIR, the benchmark's own
  pid_t display_server = -1;
  double seconds = 5;             // per round
  int latency_samples_fast = 60;  // at 10 ms, each round
  int latency_samples_slow = 8;   // at 500 ms, each round
};

enum class Probe { kTesterWindow, kBareWindow, kFloorLoop };

struct PollingRun {
  Probe probe = Probe::kTesterWindow;
  int interval_ms = 10;
  bool input_changing = false;         // input 1 changes on every poll the module answers
  const char* dispatcher = "program";  // or "other": see probes.h
  bool latency = false;                // measure input -> relay latency first (tester only)
};

struct PollingFigures {
  bool ok = false;
  std::string failure;
  std::string dispatcher;    // the event dispatcher's class
  double cpu_percent = 0;    // the probe's process, of one core
  double x_cpu_percent = 0;  // the X server's, of one core
  double ticks = 0;
  double calls_per_tick = 0;  // the tick's calls into the C library
  Summary jitter_ms;          // |period - interval|, stamped as each tick is due to run
  long peak_rss_kib = 0;
  double paints_per_tick = 0;  // widgets painted
  Summary latency_ms;          // input change at the module -> the relay byte that follows it
  int latency_samples = 0;
};

// Starts the probe on the module simulator's lines, lets it settle, optionally measures
// latency, then measures a steady stretch of Setup::seconds.
PollingFigures MeasurePolling(const Setup& setup, const PollingRun& run);

// Start-ups to the first exposure, on the X display or offscreen, of the tester's window,
// of a window with its controls and no logic, and of a blank one, taken in turn so that a
// busy spell weighs on all three alike: per round, the median of `runs` start-ups of each.
struct StartupFigures {
  bool ok = false;
  std::vector<double> tester_ms, controls_ms, blank_ms;  // per round
};
StartupFigures MeasureStartups(const Setup& setup, bool offscreen, int rounds, int runs);

// Keeps the tester's window polling at 10 ms with an input changing on every poll for
// `minutes`, printing its resident memory every ten seconds.
int RunSoak(const Setup& setup, double minutes);

}  // namespace kovit::bench
