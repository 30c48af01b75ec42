#pragma once

#include <vector>

#include "bench/figures.h"
#include "bench/table.h"

namespace kovit::bench {

// A budget: a figure held to times × its floor + plus (without a floor, to plus alone).
struct Budget {
  enum class Bound { kAtMost, kAtLeast, kNone };  // kNone: shown for information
  const char* measure;
  const char* result;  // the figure's name
  const char* floor;   // the floor figure's name, or nullptr
  Bound bound;
  double times;
  double plus;
  // A ratio to a floor that moves from round to round: undecided while the floor's rounds
  // spread by more than the budget's margin (times − 1), or when there was one round.
  bool by_spread;
  const char* words;
};

// Every budget the benchmark checks, in the table's order.
const std::vector<Budget>& Budgets();

// The budget's row of the table, judged on `figures`; a figure not measured misses it, one
// this machine cannot measure is skipped.
Table::Row Judge(const Budget& budget, const Figures& figures);

}  // namespace kovit::bench
