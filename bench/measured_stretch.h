#pragma once

#include <vector>

namespace kovit::bench {

// The stretch a probe measures, from the benchmark's "mark" to its "report": when each
// tick was due, and what the process used meanwhile. The window probes and the C loop
// keep one each, so that their figures are taken and reported alike.
class MeasuredStretch {
 public:
  explicit MeasuredStretch(int interval_ms) : interval_ms_(interval_ms) {}

  // Starts the stretch: forgets the stamps and notes the CPU and the clock.
  void Mark();
  // A tick is due now.
  void Stamp();
  // Prints the one line of name=value figures the benchmark reads: the ticks, the given
  // counts, CPU and wall time, the timer's lateness (|period - interval|) and peak memory.
  void Report(int calls, int paints) const;

 private:
  int interval_ms_;
  std::vector<double> stamps_;
  double cpu_at_mark_ = 0;
  double wall_at_mark_ = 0;
};

}  // namespace kovit::bench
