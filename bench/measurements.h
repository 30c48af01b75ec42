#pragma once

#include <string>

#include "bench/stats.h"

namespace kovit::bench {

struct TickCost {
  Summary busy_cpu_us;  // both ports open, a reply waiting, a relay switching
  Summary idle_cpu_us;  // stopped: the tick returns at once
  double alarm_writes = 0, alarm_reads = 0, alarm_status_calls = 0;  // per tick, average
  int alarm_writes_max = 0, alarm_read_calls_max = 0, relay_writes_max = 0;
  double relay_writes = 0;
  int waits = 0;  // calls that can block, over all ticks
  int ticks = 0;
};

// The tester's logic alone, on the simulator's lines, without a window.
TickCost MeasureTickCost(int ticks);

struct WindowTiming {
  int interval_ms = 0;
  Summary latency_ms;  // input change -> relay byte at the relay module
  int samples = 0;
  Summary jitter_ms;       // |tick period - interval|
  double cpu_percent = 0;  // the window's thread while polling at this interval
};

// The real window (offscreen) polling the simulator at the given interval.
WindowTiming MeasureWindowTiming(int interval_ms, int latency_samples, int jitter_seconds);

// CPU of the window sitting stopped at the default interval.
double MeasureStoppedCpuPercent(int seconds);

struct Startup {
  double shown_ms = 0;
  long peak_rss_kib = 0;
};

// Runs this program again as the tester's start-up, timed to the first shown window.
Startup MeasureStartup(const std::string& self);
// The child's side of MeasureStartup.
int RunStartupProbe(int argc, char* argv[]);

// Keeps the window polling at 10 ms for `minutes`, printing the resident memory.
int RunSoak(double minutes);

}  // namespace kovit::bench
