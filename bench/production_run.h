#pragma once

#include <string>

namespace kovit::bench {

// A production test run of a good pair on the jig simulator (relays operating in 8 ms,
// releasing in 4 ms), against its floor from the same run: per step the slower relay time
// of that step, plus the confirming reads' poll round trips measured on the same ports.
struct ProductionFigures {
  bool ok = false;
  std::string failure;
  double run_ms = 0;    // median over the runs
  double floor_ms = 0;  // the same runs' floor
  double round_trip_ms = 0;
};

ProductionFigures MeasureProductionRun(bool full, int runs);

}  // namespace kovit::bench
