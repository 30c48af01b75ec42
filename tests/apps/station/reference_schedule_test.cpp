/*
 * Checks whether a reference run is due for a schedule, a last pass and a moment, row by row.
 * Times are built from one fixed date, so the machine's clock has no part in the answers.
 */
#include "apps/station/reference_schedule.h"

#include <gtest/gtest.h>

namespace kovit::station {
namespace {

TEST(ReferenceSchedule, IsDueAtEachShiftAfterHoursAndWithoutAPass) {
  const QDate today(2026, 12, 14);
  const auto at = [&](int days, const char* time) {
    return QDateTime(today.addDays(days), QTime::fromString(time, "HH:mm"));
  };
  // The 22:00 shift runs over midnight: at 05:59 it is still the one begun yesterday, so a pass at
  // 22:10 counts and one at 21:50 does not.
  const QList<QTime> shifts{QTime(6, 0), QTime(14, 0), QTime(22, 0)};
  const struct {
    const char* name;
    QList<QTime> shift_starts;
    int every_hours;
    std::optional<QDateTime> last_pass;
    QDateTime now;
    bool due;
  } cases[] = {
      {"never passed", {}, 0, std::nullopt, at(0, "10:00"), true},
      {"no schedule, passed once", {}, 0, at(-30, "10:00"), at(0, "10:00"), false},
      {"passed this shift", shifts, 0, at(0, "06:05"), at(0, "13:59"), false},
      {"a new shift began", shifts, 0, at(0, "06:05"), at(0, "14:00"), true},
      {"the night shift, past midnight", shifts, 0, at(-1, "22:10"), at(0, "05:59"), false},
      {"the night shift, passed before it", shifts, 0, at(-1, "21:50"), at(0, "01:00"), true},
      {"hours run out", {}, 4, at(0, "06:00"), at(0, "10:00"), true},
      {"hours not yet out", {}, 4, at(0, "06:00"), at(0, "09:59"), false},
      {"a pass from the future (clock set back)", shifts, 0, at(0, "12:00"), at(0, "08:00"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The extra parentheses keep the macro from taking the comma between the braces for its own.
    EXPECT_EQ((ReferenceSchedule{c.shift_starts, c.every_hours}.Due(c.now, c.last_pass)), c.due);
  }
}

}  // namespace
}  // namespace kovit::station
