#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <optional>
#include <vector>

#include "record/attempts.h"
#include "record/expected.h"

namespace kovit::store {

// What the units table keeps of one attempt at a unit: the run's own facts, plain, so that a
// run from a record, an archived row or a test can be fed in alike.
struct UnitAttempt {
  QString serial;
  record::Side side = record::Side::kAlarm;
  QString started_utc;  // as the runs table has it: attempts are ordered by it, then by id
  QString run_id;
  QString station;
  QString jig;
  QString lot;
  QString revision;  // of this side's module
  QString operator_name;
  record::Outcome outcome = record::Outcome::kPass;
  QString started_day;  // the station's local day, yyyy-MM-dd

  bool operator==(const UnitAttempt&) const = default;
};

// One unit's row: its first, second and latest attempt and how many it had.
struct UnitRow {
  UnitAttempt first;
  std::optional<UnitAttempt> second;
  UnitAttempt latest;
  int attempts = 0;
  int fail_attempts = 0;  // what the repair limit counts
  int error_attempts = 0;

  bool operator==(const UnitRow&) const = default;
};

// "alarm" or "relay", as the units table names a side.
const char* SideName(record::Side side);

// Counts attempts, each at a unit of its own (a run's at its alarm and its relay module),
// within the caller's transaction, right whatever order the attempts arrive in. Call it once
// per attempt: a run already in the store must not come here again. On PostgreSQL one
// statement inserts each row or locks and updates it, so that stations adding attempts at
// the same unit at once lose no count.
Done CountAttempts(QSqlDatabase& database, const std::vector<UnitAttempt>& attempts);

// CountAttempts on one connection, its statements prepared once and kept: a station adds run
// after run, and on PostgreSQL each prepare is a round trip to the server and back. Destroy it
// before the connection goes.
class UnitsUpkeep {
 public:
  explicit UnitsUpkeep(QSqlDatabase database);
  ~UnitsUpkeep();
  UnitsUpkeep(const UnitsUpkeep&) = delete;
  UnitsUpkeep& operator=(const UnitsUpkeep&) = delete;

  Done Count(const std::vector<UnitAttempt>& attempts);

 private:
  QSqlDatabase database_;
  std::optional<QSqlQuery> prepared_[2];  // for one unit, for two
};

// The units table made again from the runs' attempts, for an upgrade or a store filled in SQL.
Done FillUnitsFromRuns(QSqlDatabase& database);

// A unit's row, or none when it had no attempt yet.
Expected<std::optional<UnitRow>> UnitOf(QSqlDatabase& database, const QString& serial,
                                        record::Side side);

}  // namespace kovit::store
