#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

#include "record/expected.h"
#include "store/grouping.h"

// How the units first tested on some days fared, and the days' runs.
namespace kovit::store {

// One station's day (or jig's, lot's, revision's, operator's: see YieldBy), by its local
// date: its runs, and how the units it first tested that day fared. Everything here counts
// attempts (record::IsAttempt): a known-good module on the jig is no unit, reference runs are
// left out, and so is an ERROR before any byte was written (a busy port); an ERROR after one
// is an attempt that did not pass. Aborted runs are no attempts and have a count of their own.
struct DayYield {
  QString day;    // yyyy-MM-dd
  QString group;  // the station, or the jig, lot, revision or operator asked for
  // The runs of the day that were attempts at one unit or both, by their outcome.
  int passes = 0;
  int fails = 0;
  int errors = 0;
  int aborted = 0;      // aborted runs (not reference runs), apart
  int units = 0;        // first attempted this day, here
  int first_pass = 0;   // of them, passed at their first attempt
  int second_pass = 0;  // of them, passed at their first or their second attempt
  int final_pass = 0;   // of them, passed at their latest attempt
  // Every attempt these units have had, whenever, and of them the ERRORs: a station or jig
  // whose runs break off more than the others'.
  int attempts = 0;
  int error_attempts = 0;
  // Of the units, those whose first attempt was a FAIL measured on a jig that was failing
  // (suspect): what the first-pass yield without them leaves out.
  int suspect_units = 0;
  // The runs that were attempts; aborted runs are counted apart. What the station's status
  // line and the yield report both show as the day's runs.
  int Runs() const { return passes + fails + errors; }
  // Shares of `units`; none on a day that first tested no unit (shown as "—", never 0 %).
  std::optional<double> FirstPassYield() const { return Share(first_pass, units); }
  std::optional<double> FirstPassYieldWithoutSuspects() const {
    return Share(first_pass, units - suspect_units);
  }
  std::optional<double> SecondPassYield() const { return Share(second_pass, units); }
  std::optional<double> FinalYield() const { return Share(final_pass, units); }
  std::optional<double> ErrorRate() const { return Share(error_attempts, attempts); }

 private:
  static std::optional<double> Share(int part, int whole) {
    return whole == 0 ? std::nullopt : std::optional<double>(double(part) / whole);
  }
};

// Per local day and station (or what `by` names) from `since` to `until`, both included:
// the units from the units table, by their first attempt; the runs by their own day.
Expected<std::vector<DayYield>> YieldOf(QSqlDatabase& database, const QDate& since,
                                        const QDate& until, YieldBy by = YieldBy::kStation);

}  // namespace kovit::store
