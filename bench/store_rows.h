#pragma once

#include <optional>

#include "bench/figures.h"
#include "record/run_record.h"

namespace kovit::bench {

// The results store, filled with a real good pair's record run on the jig simulator, and
// used through the program itself where the line uses the program:
//   store: bytes per run        SQLite's file over 2,000 runs; floor: JSON bytes per record
//   store: import rate          --import of 2,000 records; floor: import rate, all in (the
//                               same program reading the same folder once they are in)
//   store: yield report         --report yield over a month of a store of `generated_runs`
//                               runs; floor: yield report, empty store
void MeasureStore(int generated_runs, Figures& figures);

// A good pair's full run on the jig simulator, as a station records it; none when the
// simulated pair did not pass.
std::optional<record::RunRecord> GoodPairsRecord();
// The same run as the n-th unit of the line, a minute after the one before, with an id of
// its own.
record::RunRecord NthUnit(record::RunRecord record, int n);

}  // namespace kovit::bench
