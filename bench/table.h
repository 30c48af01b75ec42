#pragma once

#include <string>
#include <vector>

namespace kovit::bench {

// The benchmark's table: each row a figure, the floor it is measured against and their
// ratio, its budget, and whether the budget held.
class Table {
 public:
  // Undecided: the floor itself moved across the rounds by more than the budget's margin,
  // so the ratio cannot say whether the budget held. Skipped: this machine cannot measure
  // the figure (the row says why).
  enum class Verdict { kMet, kMissed, kUndecided, kNone, kSkipped };
  struct Row {
    std::string measure;
    std::string result;
    std::string floor;  // empty: the row is measured against its budget alone
    std::string ratio;
    std::string spread;  // the floor's own spread across rounds, (max - min) / median
    std::string budget;
    Verdict verdict = Verdict::kMet;
  };

  void Add(Row row) { rows_.push_back(std::move(row)); }
  // The table, each row once, then how many budgets were missed, how many rows were
  // undecided and how many skipped: the rows themselves say which.
  std::string Text() const;
  // The measures whose budgets were missed, or whose verdict is another.
  std::vector<std::string> Missed() const { return With(Verdict::kMissed); }
  std::vector<std::string> With(Verdict verdict) const;

 private:
  std::vector<Row> rows_;
};

// The verdict of a budget whose margin over its floor is `margin` (0.1 for "≤ 1.1×"),
// the floor having spread by `spread` across the rounds.
Table::Verdict Judge(bool met, double spread, double margin);
// (max - min) / median of a figure across rounds; unknown (infinite) for fewer than two, so
// that a single round (--quick) decides no ratio row: its floor's spread is not measured.
double RelativeSpread(const std::vector<double>& rounds);

// "1.23 %", "0.87×" and the like.
std::string Format(const char* format, double value);
std::string Ratio(double value, double floor);

}  // namespace kovit::bench
