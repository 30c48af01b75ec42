#pragma once

#include <QDateTime>
#include <QList>
#include <QTime>
#include <optional>

namespace kovit::station {

// When the station's reference pair must pass again before it tests another unit: at the
// start of each shift, after its set-up changed (which forgets the last pass), and once the
// last pass is `every_hours` old (0: no such limit).
struct ReferenceSchedule {
  QList<QTime> shift_starts;
  int every_hours = 0;

  bool Due(const QDateTime& now, const std::optional<QDateTime>& last_pass) const;
};

}  // namespace kovit::station
