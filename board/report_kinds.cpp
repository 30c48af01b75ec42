/*
 * Holds the fixed table of the board's reports and finds a row by its exact, case-sensitive name.
 */
#include "board/report_kinds.h"

namespace kovit::board {

const std::vector<ReportKind>& BoardReports() {
  // Built on the first call and const from then on, so pointers from ReportKindNamed stay valid.
  static const std::vector<ReportKind> kinds{
      {"yield", "Yield", true, {"station", "jig", "lot", "revision", "operator"}},
      {"channels", "Faults by channel", true, {"", "jig", "lot"}},
      {"capability", "Capability", true, {"jig", "station", "lot", "revision"}},
      {"drift", "Drift", true, {}},
      {"stations", "Stations", false, {}},
      {"suspects", "Suspects to retest", false, {}},
  };
  return kinds;
}

const ReportKind* ReportKindNamed(const QString& name) {
  for (const ReportKind& kind : BoardReports()) {
    if (name == kind.name) return &kind;
  }
  return nullptr;
}

}  // namespace kovit::board
