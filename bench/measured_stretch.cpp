/*
 * Records tick times and process use between a mark and a report, and prints the figures as one
 * line. Mark has to come first, since Report subtracts its readings.
 */
#include "bench/measured_stretch.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "bench/proc_stats.h"
#include "bench/stats.h"

namespace kovit::bench {

void MeasuredStretch::Mark() {
  stamps_.clear();
  cpu_at_mark_ = ProcessCpuSeconds(getpid());
  wall_at_mark_ = MonotonicSeconds();
}

void MeasuredStretch::Stamp() {
  stamps_.push_back(MonotonicSeconds());
}

void MeasuredStretch::Report(int calls, int paints) const {
  const double cpu = ProcessCpuSeconds(getpid()) - cpu_at_mark_;
  const double wall = MonotonicSeconds() - wall_at_mark_;
  std::vector<double> lateness;
  for (std::size_t i = 1; i < stamps_.size(); ++i) {
    // Stamps are in seconds: two that lie 0.0125 s apart at a 10 ms interval give 2.5. Early ticks
    // count like late ones.
    lateness.push_back(std::abs((stamps_[i] - stamps_[i - 1]) * 1000 - interval_ms_));
  }
  const Summary jitter = Summarise(lateness);
  std::printf(
      "ticks=%zu calls=%d paints=%d cpu=%.6f wall=%.6f jitter_median=%.4f jitter_p99=%.4f "
      "jitter_max=%.4f peak_rss_kib=%ld\n",
      stamps_.size(), calls, paints, cpu, wall, jitter.median, jitter.p99, jitter.max,
      PeakResidentKib(getpid()));
}

}  // namespace kovit::bench
