#pragma once

#include "bench/figures.h"

namespace kovit::bench {

// A production test run of a good pair on the jig simulator (relays operating in 8 ms,
// releasing in 4 ms), full set and quick set, the median of `runs` runs each:
// "production full set: run" and "production quick set: run", against their floors from
// the same run ("...: floor"): per step the slower relay time of that step, plus the
// confirming reads' poll round trips measured on the same ports.
void MeasureProduction(int runs, Figures& figures);

}  // namespace kovit::bench
