/*
 * Builds a Figure for each way a measurement can end; a failed or impossible one carries its
 * reason and no text.
 */
#include "bench/figures.h"

#include <algorithm>
#include <utility>

#include "bench/stats.h"
#include "bench/table.h"

namespace kovit::bench {

// Rounds of 4, 9 and 5 give 5, or 9 with `worst`; no rounds give 0, with no failure set.
Figure FromRounds(std::vector<double> rounds, const char* format, bool worst) {
  Figure figure;
  figure.value = rounds.empty() ? 0
                 : worst        ? *std::max_element(rounds.begin(), rounds.end())
                                : Summarise(rounds).median;
  figure.text = Format(format, figure.value);
  figure.rounds = std::move(rounds);
  return figure;
}

Figure Once(double value, const char* format) {
  return {value, Format(format, value), {}, "", ""};
}

Figure NotMeasured(const std::string& why) {
  return {0, "", {}, why, ""};
}

Figure CannotMeasure(const std::string& why) {
  return {0, "", {}, "", why};
}

}  // namespace kovit::bench
