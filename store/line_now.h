#pragma once

#include <QSqlDatabase>
#include <QString>
#include <vector>

#include "record/expected.h"
#include "record/run_result.h"
#include "store/jig_health.h"
#include "store/run_history.h"

// What the line's board asks the store beside the reports: each a small question of its own,
// every value bound by name, each answered from an index however many runs the store holds.
namespace kovit::store {

// A run as the board shows it: the unit, where it ran and what it found.
struct RunSeen {
  RunSummary run;
  QString jig;
  QString operator_name;
  QString started_utc;
  bool alarm_attempt = false;
  bool relay_attempt = false;
  // A FAIL measured on a jig that was failing: a retest, not a reject.
  bool suspect = false;
  std::vector<record::Fault> faults;  // in the run's order
};

// The newest FAILs that were attempts at a unit, newest first, with their faults.
Expected<std::vector<RunSeen>> LatestFailsOf(QSqlDatabase& database, int count);

// Every run of a unit (as the alarm or the relay module), newest first, with its faults.
Expected<std::vector<RunSeen>> UnitRunsOf(QSqlDatabase& database, const QString& serial);

// A warning given after the latest run that measured the jig (its known-good module's, or its
// reference pair's) and that no mark of the jig has followed: what stands until the next such
// run is judged.
struct WarningInForce {
  JigWarningRow warning;
  QString started_utc;  // of the run it came after
  QString station;
};
Expected<std::vector<WarningInForce>> WarningsInForceOf(QSqlDatabase& database);

// A text that changes whenever anything is committed to the store: a page made while it read
// the same is the same page. On PostgreSQL the server's snapshot (its oldest and next
// transaction and those in progress, of the whole server: another database's writes change it
// too); on SQLite the file's data version, which another connection's commit changes.
Expected<QString> ChangeStampOf(QSqlDatabase& database);

}  // namespace kovit::store
