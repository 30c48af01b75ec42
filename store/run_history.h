#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

#include "record/attempts.h"
#include "record/expected.h"

// A unit's runs and the newest runs: what the station's list and the history report show.
namespace kovit::store {

// One run as the queries list it.
struct RunSummary {
  QString id;
  QString alarm_serial;
  QString relay_serial;
  QString station;
  QString outcome;
  QString started_local;  // ISO 8601 with the station's offset
  QString record_path;
  // What decides whether the run was an attempt at either of its units: ask
  // record::IsAttempt with SideOf.
  record::AttemptFacts facts;
};
// Which side of a listed run `serial` was on, if either.
std::optional<record::Side> SideOf(const RunSummary& run, const QString& serial);

// A unit's runs, newest first: as the alarm or the relay module, attempts or not.
Expected<std::vector<RunSummary>> HistoryOf(QSqlDatabase& database, const QString& serial);
// The newest runs, newest first.
Expected<std::vector<RunSummary>> LatestRuns(QSqlDatabase& database, int count);

}  // namespace kovit::store
