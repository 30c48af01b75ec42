/*
 * Turns measured rounds into verdicts and prints them as a text table with a summary.
 * RelativeSpread reduces a figure's rounds to one number, and Judge weighs that number against a
 * margin before it looks at whether the budget was met. Table::Text makes two passes over the
 * rows, one to find the column widths and one to write the padded lines, then counts the verdicts
 * with Table::With.
 */
#include "bench/table.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace kovit::bench {

namespace {

// Width in characters on screen: the table holds Cyrillic and symbols, which take more
// than one byte each in UTF-8.
std::size_t Width(const std::string& text) {
  // Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx), so "×", two bytes long,
  // counts as one.
  return std::count_if(text.begin(), text.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

std::string Pad(const std::string& text, std::size_t width) {
  // The widths are compared before they are subtracted, since an unsigned difference below zero
  // would wrap to a huge count.
  return text + std::string(width > Width(text) ? width - Width(text) : 0, ' ');
}

}  // namespace

Table::Verdict Judge(bool met, double spread, double margin) {
  // Comes before `met`: with spread 0.12 and margin 0.1 even a met budget is undecided. A spread
  // equal to the margin still decides.
  if (spread > margin) return Table::Verdict::kUndecided;
  return met ? Table::Verdict::kMet : Table::Verdict::kMissed;
}

double RelativeSpread(const std::vector<double>& rounds) {
  if (rounds.size() < 2) return std::numeric_limits<double>::infinity();
  std::vector<double> sorted = rounds;
  std::sort(sorted.begin(), sorted.end());
  // For an even count this is the upper of the two middle values: 1.0, 1.1, 1.3, 1.4 gives 1.3,
  // and a spread of 0.4 / 1.3, about 0.31.
  const double median = sorted[sorted.size() / 2];
  return median > 0 ? (sorted.back() - sorted.front()) / median : 0;
}

std::string Table::Text() const {
  const std::vector<std::string> heads = {"measure",      "result", "floor", "ratio",
                                          "floor spread", "budget", ""};
  std::vector<std::size_t> widths;
  for (const auto& head : heads) widths.push_back(Width(head));
  auto cells = [](const Row& row) {
    // Indexed by the value of Verdict, so the order here must follow the enum's.
    const char* verdicts[] = {"met", "MISSED", "undecided", "", "skipped"};
    return std::vector<std::string>{row.measure,
                                    row.result,
                                    row.floor,
                                    row.ratio,
                                    row.spread,
                                    row.budget,
                                    verdicts[static_cast<int>(row.verdict)]};
  };
  for (const auto& row : rows_) {
    const auto line = cells(row);
    for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], Width(line[i]));
  }
  std::string text;
  auto add = [&](const std::vector<std::string>& line) {
    text += "|";
    for (std::size_t i = 0; i < line.size(); ++i) text += " " + Pad(line[i], widths[i]) + " |";
    text += "\n";
  };
  add(heads);
  text += "|";
  // Two more dashes than the width, for the spaces that `add` puts around each cell.
  for (const auto width : widths) text += std::string(width + 2, '-') + "|";
  text += "\n";
  for (const auto& row : rows_) add(cells(row));

  const std::size_t missed = Missed().size();
  const std::size_t undecided = With(Verdict::kUndecided).size();
  const std::size_t skipped = With(Verdict::kSkipped).size();
  if (missed == 0 && undecided == 0 && skipped == 0) text += "\nEvery budget met.\n";
  if (missed > 0) text += "\nBudgets missed: " + std::to_string(missed) + " (MISSED above).\n";
  if (undecided > 0) {
    text += "\nUndecided, their floors moving more than the margin: " + std::to_string(undecided) +
            " (undecided above).\n";
  }
  if (skipped > 0) {
    text += "\nSkipped, this machine cannot measure them: " + std::to_string(skipped) +
            " (skipped above).\n";
  }
  return text;
}

std::vector<std::string> Table::With(Verdict verdict) const {
  std::vector<std::string> measures;
  for (const auto& row : rows_) {
    if (row.verdict == verdict) measures.push_back(row.measure);
  }
  return measures;
}

std::string Format(const char* format, double value) {
  char text[96];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Ratio(double value, double floor) {
  // A floor of zero or less has no meaningful ratio, so the cell stays blank.
  if (floor <= 0) return "";
  return Format("%.2f×", value / floor);
}

}  // namespace kovit::bench
