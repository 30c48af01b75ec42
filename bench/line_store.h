#pragma once

#include "bench/figures.h"

namespace kovit::bench {

// A line's store of 1,000,000 runs (two years of a run a minute over eight stations, a FAIL
// in twenty retested at once, some ERRORs and aborted runs), generated in SQL with its units
// and faults, and the steps of one month; on SQLite, and on PostgreSQL in a database of its
// own when KOVIT_TEST_POSTGRES names a server. For each:
//   store: 1,000,000 runs, <backend>: yield report
//       --report yield over that month, median of 5
//   store: 1,000,000 runs, <backend>: add a run
//       a good pair's run added in its own transaction, its units kept; floor: "add a run, no
//       units", the same rows without the units' upkeep, in rounds taken in turn
//   store: 1,000,000 runs, <backend>: line page
//       the line board's page of the line now, read and drawn at the store's latest run
//   store: 1,000,000 runs, <backend>: generation
//       how long the store took to make (information)
void MeasureLineStore(bool quick, Figures& figures);

}  // namespace kovit::bench
