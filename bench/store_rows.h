#pragma once

#include "bench/table.h"

namespace kovit::bench {

// The results store's rows: its size per run on SQLite, the import's rate, and the yield
// report's time on a store of 100,000 runs; each of a real good pair's record, run on the
// jig simulator, and through the program itself where the line uses the program.
void AddStoreRows(Table& table, int generated_runs);

}  // namespace kovit::bench
