#pragma once

#include <map>
#include <string>
#include <vector>

namespace kovit::bench {

// One measured figure, as the budgets read it and the table shows it.
struct Figure {
  double value = 0;
  std::string text;            // "0.80 %", "13.8 / 20.2 / 20.7 ms"
  std::vector<double> rounds;  // the value in each round: its spread; empty: taken once
  std::string failure;         // not empty: not measured, and why
  // Not empty: this machine cannot measure it at all (a part it lacks), and why. Its budget
  // is neither met nor missed.
  std::string cannot;
};

// Every figure of a run, by name: "tester 10 ms steady: cpu", "store: bytes per run".
using Figures = std::map<std::string, Figure>;

// A figure taken in rounds: the median of the rounds (their worst, for a figure whose
// budget is a ceiling on each), shown in `format`.
Figure FromRounds(std::vector<double> rounds, const char* format, bool worst = false);
Figure Once(double value, const char* format);
Figure NotMeasured(const std::string& why);
Figure CannotMeasure(const std::string& why);

}  // namespace kovit::bench
