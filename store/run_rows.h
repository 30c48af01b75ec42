#pragma once

#include <QSqlDatabase>
#include <QString>

#include "record/expected.h"
#include "record/run_record.h"

namespace kovit::store {

enum class Added { kAdded, kAlreadyThere };

// Adds a run, its steps and its faults by the record's id, within the caller's transaction;
// a run already there, or archived out of the store, is left as it is. Whether the run was an
// attempt at each of its units is worked out here, once, by record::IsAttempt. Whether the run `id`
// was moved out of the store into an archive file.
Expected<bool> IsArchived(QSqlDatabase& database, const QString& id);

Expected<Added> AddRun(QSqlDatabase& database, const record::RunRecord& record,
                       const QString& record_path);

}  // namespace kovit::store
