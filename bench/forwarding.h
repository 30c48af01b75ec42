#pragma once

#include "bench/figures.h"

namespace kovit::bench {

// A line of ten stations, each finishing a run about once a second through the command line
// on a jig simulator with the line's store named, against a PostgreSQL cluster of the
// benchmark's own with no outage:
//   forwarding: delay   from a run's end (its record's time) to its row on the line's store,
//                       seen by polling the store every 50 ms; median / p99 / max
void MeasureForwarding(int seconds, Figures& figures);

}  // namespace kovit::bench
