/*
 * Checks how a measured figure is judged against its budget and how the judged rows are reported.
 * Most of it is one table of cases: a budget, a result and a floor go through Judge, and the row
 * that comes back must carry the expected verdict and the expected start of its result cell. Two
 * further tests work without Judge: one walks the budgets that Budgets() returns, the other fills
 * a Table with rows of chosen verdicts and reads its text. The tests share no changing state, so
 * they can run in any order.
 */
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/budgets.h"

namespace kovit::bench {
namespace {

using Bound = Budget::Bound;
using Verdict = Table::Verdict;

// The format fixes how the result cell reads: Rounds({105}) is expected to show as "105.00".
Figure Rounds(std::vector<double> rounds) {
  return FromRounds(std::move(rounds), "%.2f");
}

// One line of the table below. A floor whose text is "absent" is not passed to Judge at all, which
// differs from a floor that was tried and not measured.
struct Case {
  const char* what;
  Budget budget;
  Figure result;
  Figure floor;
  Verdict verdict;
  const char* shown;  // the start of the result cell
};

class BudgetJudged : public ::testing::TestWithParam<Case> {};

TEST_P(BudgetJudged, GivesItsVerdict) {
  const Case& c = GetParam();
  Figures figures = {{"result", c.result}};
  // Leaving the key out is what brings up the message that no figure is called "floor"; adding
  // kAbsent itself would hide that case.
  if (c.floor.text != "absent") figures["floor"] = c.floor;
  const Table::Row row = Judge(c.budget, figures);
  EXPECT_EQ(row.verdict, c.verdict);
  // rfind with position 0 can match at the very start and nowhere else, so this is a prefix test:
  // text may follow the expected part but not come before it.
  EXPECT_EQ(row.result.rfind(c.shown, 0), 0u) << row.result;
}

// The limit is the floor times the fifth value plus the sixth. Here that is 1.1 × 100 = 110, so
// 105 is met and 120 is missed; the `true` lets an unsteady floor leave the row undecided.
constexpr Budget kRatio{"ratio", "result", "floor", Bound::kAtMost, 1.1, 0, true, ""};
// With a floor of 1 the limit is 2 × 1 + 1 = 3, which 2.9 keeps and 3.1 breaks.
constexpr Budget kPlus{"plus", "result", "floor", Bound::kAtMost, 2, 1, false, ""};
// No floor is named, so the limit is the constant 3 alone. Landing on it counts as met; 3.01 does
// not.
constexpr Budget kCeiling{"ceiling", "result", nullptr, Bound::kAtMost, 0, 3, false, ""};
// A factor of 0 takes the floor out of the bound: 1200 passes against a floor of 5000, and 900
// fails against a floor of 100, since both are held to 1000.
constexpr Budget kAtLeast{"rate", "result", "floor", Bound::kAtLeast, 0, 1000, false, ""};
constexpr Budget kShown{"shown", "result", "floor", Bound::kNone, 0, 0, false, ""};
const Figure kAbsent{0, "absent", {}, "", ""};

INSTANTIATE_TEST_SUITE_P(
    Budgets, BudgetJudged,
    ::testing::Values(
        Case{"within the ratio, the floor still", kRatio, Rounds({105}), Rounds({99, 100, 102}),
             Verdict::kMet, "105.00"},
        Case{"over the ratio, the floor still", kRatio, Rounds({120}), Rounds({99, 100, 102}),
             Verdict::kMissed, "120.00"},
        Case{"the floor moving by more than the margin", kRatio, Rounds({200}),
             Rounds({80, 100, 120}), Verdict::kUndecided, "200.00"},
        // A single round measures no spread: --quick must not call a ratio missed.
        Case{"one round of the floor", kRatio, Rounds({200}), Rounds({100}), Verdict::kUndecided,
             "200.00"},
        Case{"times the floor plus a constant, within", kPlus, Once(2.9, "%.1f"), Once(1, "%.1f"),
             Verdict::kMet, "2.9"},
        Case{"times the floor plus a constant, over", kPlus, Once(3.1, "%.1f"), Once(1, "%.1f"),
             Verdict::kMissed, "3.1"},
        Case{"a ceiling of its own, on it", kCeiling, Once(3, "%.2f"), kAbsent, Verdict::kMet,
             "3.00"},
        Case{"a ceiling of its own, over", kCeiling, Once(3.01, "%.2f"), kAbsent, Verdict::kMissed,
             "3.01"},
        Case{"a rate at least its bound, the floor only shown", kAtLeast, Once(1200, "%.0f"),
             Once(5000, "%.0f"), Verdict::kMet, "1200"},
        Case{"a rate under its bound", kAtLeast, Once(900, "%.0f"), Once(100, "%.0f"),
             Verdict::kMissed, "900"},
        Case{"a figure not measured", kCeiling, NotMeasured("the probe never became ready"),
             kAbsent, Verdict::kMissed, "not measured: the probe never became ready"},
        Case{"a floor not measured", kRatio, Rounds({1}), NotMeasured("no reply"), Verdict::kMissed,
             "not measured: floor: no reply"},
        Case{"a floor no measurement names", kRatio, Rounds({1}), kAbsent, Verdict::kMissed,
             "not measured: floor: no figure \"floor\""},
        Case{"a figure for information, however large", kShown, Once(1e9, "%.0f"), Once(1, "%.0f"),
             Verdict::kNone, "1000000000"},
        Case{"a figure for information, not measured", kShown, NotMeasured("no window"),
             Once(1, "%.0f"), Verdict::kNone, "not measured: no window"},
        // A part the machine lacks misses no budget, and says which part.
        Case{"a figure this machine cannot measure", kCeiling, CannotMeasure("no server installed"),
             kAbsent, Verdict::kSkipped, "skipped: no server installed"},
        Case{"a floor this machine cannot measure", kRatio, Rounds({1}),
             CannotMeasure("no server installed"), Verdict::kSkipped,
             "skipped: no server installed"},
        Case{"a figure for information this machine cannot measure", kShown,
             CannotMeasure("no server installed"), kAbsent, Verdict::kNone,
             "skipped: no server installed"}),
    [](const auto& info) {
      std::string name = info.param.what;
      // GoogleTest accepts only letters, digits and underscores in these names, so "over the
      // ratio, the floor still" becomes "over_the_ratio__the_floor_still". Two cases must not come
      // out with the same name.
      for (char& c : name) {
        // isalnum is undefined for negative values other than EOF, which a plain char can hold,
        // hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// A ratio judged by its floor's spread needs a floor to spread and a margin to hold it to;
// without either, the row could never be decided.
TEST(BudgetTable, EveryRatioJudgedBySpreadHasAFloorAndAMargin) {
  for (const Budget& budget : Budgets()) {
    if (!budget.by_spread) continue;
    EXPECT_NE(budget.floor, nullptr) << budget.measure;
    // The margin is what `times` has above 1, so 1.1 leaves 10% and 1 would leave nothing.
    EXPECT_GT(budget.times, 1) << budget.measure;
  }
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search resumes one character after the last hit, so overlapping matches count too.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The report shows each row once, its verdict in the row: the lines after the table only
// count the rows that need a look, as a row named again there would be read twice.
TEST(BudgetTable, ShowsEachRowOnceAndCountsTheVerdicts) {
  const struct {
    std::vector<Verdict> verdicts;  // one row each
    // Fragments of the closing lines. The space after a number keeps "1 " from matching the start
    // of a longer count such as 12.
    std::vector<const char*> closing;
  } cases[] = {
      {{Verdict::kMet, Verdict::kNone}, {"Every budget met."}},
      {{Verdict::kMet, Verdict::kMissed, Verdict::kUndecided, Verdict::kNone},
       {"Budgets missed: 1 ", "Undecided, their floors moving more than the margin: 1 "}},
      {{Verdict::kUndecided, Verdict::kUndecided}, {"margin: 2 "}},
      {{Verdict::kMet, Verdict::kSkipped, Verdict::kSkipped},
       {"Skipped, this machine cannot measure them: 2 "}},
  };
  for (const auto& c : cases) {
    Table table;
    std::vector<std::string> measures;
    for (const Verdict verdict : c.verdicts) {
      // Numbered from 1. With ten rows "measure 1" would also be found inside "measure 10", so a
      // case has to stay below ten.
      measures.push_back("measure " + std::to_string(measures.size() + 1));
      table.Add({measures.back(), "1.00", "1.00", "1.00×", "", "≤ 1.1× floor", verdict});
    }
    const std::string text = table.Text();
    for (const auto& measure : measures) EXPECT_EQ(Occurrences(text, measure), 1u) << text;
    for (const char* line : c.closing) EXPECT_EQ(Occurrences(text, line), 1u) << text;
    // The comparison yields 1 or 0, so the sentence must appear once when it is the expected
    // closing and not at all otherwise.
    EXPECT_EQ(Occurrences(text, "Every budget met."),
              c.closing[0] == std::string("Every budget met."))
        << text;
    // Only a missed budget makes the run fail.
    EXPECT_EQ(table.Missed().size(),
              std::size_t(std::count(c.verdicts.begin(), c.verdicts.end(), Verdict::kMissed)))
        << text;
  }
}

}  // namespace
}  // namespace kovit::bench
