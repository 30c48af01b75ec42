#pragma once

#include <QSqlDatabase>
#include <QString>

#include "record/expected.h"
#include "record/run_record.h"
#include "store/units.h"

namespace kovit::store {

enum class Added { kAdded, kAlreadyThere };

// Whether the run `id` was moved out of the store into an archive file.
Expected<bool> IsArchived(QSqlDatabase& database, const QString& id);

// Adds a run, its steps and its faults by the record's id, within the caller's transaction,
// with its channels' settle times (channel_settles) derived from the steps, and counts it in the
// units table as an attempt at each unit it was one at; a run already there, or archived out of the
// store, is left as it is and counted no second time. Whether the run was an attempt at each of its
// units is worked out here, once, by record::IsAttempt. `upkeep`, when given, is the connection's
// own with its statements kept prepared.
Expected<Added> AddRun(QSqlDatabase& database, const record::RunRecord& record,
                       const QString& record_path, UnitsUpkeep* upkeep = nullptr);
// The run's own rows alone (runs, steps, faults), what is derived from them left as it is:
// AddRun's part that comes before its channels' settle times and the units' upkeep.
Expected<Added> AddRunRows(QSqlDatabase& database, const record::RunRecord& record,
                           const QString& record_path);

}  // namespace kovit::store
