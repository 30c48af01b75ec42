/*
 * Turns one budget and the gathered figures into a table row with its verdict. Missing figures are
 * settled first, skipped before failed, so the arithmetic below sees only measured values.
 */
#include <cmath>

#include "bench/budgets.h"

namespace kovit::bench {

Table::Row Judge(const Budget& budget, const Figures& figures) {
  using Bound = Budget::Bound;
  const auto find = [&](const char* name) -> Figure {
    // A budget without a floor gets an empty figure, which passes the checks below; a name that is
    // not found counts as a failure.
    if (name == nullptr) return {};
    const auto found = figures.find(name);
    return found == figures.end() ? NotMeasured(std::string("no figure \"") + name + "\"")
                                  : found->second;
  };
  const Figure result = find(budget.result);
  const Figure floor = find(budget.floor);
  const bool informative = budget.bound == Bound::kNone;
  // The verdict starts as missed, so a budget whose figure failed stays missed on the early
  // return.
  Table::Row row{budget.measure,
                 result.text,
                 floor.text,
                 "",
                 "",
                 budget.words,
                 informative ? Table::Verdict::kNone : Table::Verdict::kMissed};
  // A part this machine lacks: said, and no budget missed for it.
  if (!result.cannot.empty() || !floor.cannot.empty()) {
    row.result = "skipped: " + (result.cannot.empty() ? floor.cannot : result.cannot);
    row.floor.clear();
    if (!informative) row.verdict = Table::Verdict::kSkipped;
    return row;
  }
  if (!result.failure.empty() || !floor.failure.empty()) {
    row.result =
        "not measured: " + (result.failure.empty() ? "floor: " + floor.failure : result.failure);
    row.floor.clear();
    return row;
  }
  if (budget.floor != nullptr) row.ratio = Ratio(result.value, floor.value);
  if (informative) return row;
  // With times 1.5, a floor of 10 and plus 2 the limit is 17; without a floor it is plus alone.
  const double limit = (budget.floor ? budget.times * floor.value : 0) + budget.plus;
  const bool met = budget.bound == Bound::kAtMost ? result.value <= limit : result.value >= limit;
  if (!budget.by_spread) {
    row.verdict = met ? Table::Verdict::kMet : Table::Verdict::kMissed;
    return row;
  }
  const double spread = RelativeSpread(floor.rounds);
  row.spread = std::isinf(spread) ? "one round" : Format("%.0f %%", spread * 100);
  // The other overload weighs the floor's spread against the allowed margin: times 1.1 leaves 0.1.
  row.verdict = Judge(met, spread, budget.times - 1);
  return row;
}

}  // namespace kovit::bench
