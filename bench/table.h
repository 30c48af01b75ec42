#pragma once

#include <string>
#include <vector>

namespace kovit::bench {

// The benchmark's table: each row a figure, the floor it is measured against and their
// ratio, its budget, and whether the budget held.
class Table {
 public:
  struct Row {
    std::string measure;
    std::string result;
    std::string floor;  // empty: the row is measured against its budget alone
    std::string ratio;
    std::string budget;
    bool met = true;
  };

  void Add(Row row) { rows_.push_back(std::move(row)); }
  // A row that could not be measured at all counts as missed.
  void AddFailure(const std::string& measure, const std::string& why);
  void Print() const;
  // The measures whose budgets were missed.
  std::vector<std::string> Missed() const;

 private:
  std::vector<Row> rows_;
};

// "1.23 %", "0.87×" and the like.
std::string Format(const char* format, double value);
std::string Ratio(double value, double floor);

}  // namespace kovit::bench
