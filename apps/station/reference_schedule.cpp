#include "apps/station/reference_schedule.h"

#include <QTimeZone>

namespace kovit::station {

bool ReferenceSchedule::Due(const QDateTime& now, const std::optional<QDateTime>& last_pass) const {
  if (!last_pass || *last_pass > now) return true;
  if (every_hours > 0 && last_pass->secsTo(now) >= qint64(every_hours) * 3600) return true;
  // The latest shift start at or before now: today's, or else yesterday's last one.
  std::optional<QDateTime> shift;
  for (int days_back = 0; days_back <= 1 && !shift; ++days_back) {
    const QDate day = now.date().addDays(-days_back);
    for (const QTime& start : shift_starts) {
      const QDateTime at(day, start, now.timeZone());
      if (at <= now && (!shift || at > *shift)) shift = at;
    }
  }
  return shift && *last_pass < *shift;
}

}  // namespace kovit::station
