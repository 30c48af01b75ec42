#pragma once

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "record/expected.h"
#include "store/run_rows.h"

namespace kovit::store {

// The tables an archived run's rows come from, and go back into, in the order they go in.
inline const QStringList kArchivedTables = {"runs", "steps", "faults"};

// The months ("yyyy-MM", by the station's local day) that hold runs started before `before`.
Expected<QStringList> MonthsBefore(QSqlDatabase& database, const QDate& before);

// The runs started (the station's local day) from `first` to before `end`, each as
// {"runs": {column: value, ...}, "steps": [...], "faults": [...]}: every column of every row,
// as the store holds it.
Expected<QJsonArray> RunsOfDays(QSqlDatabase& database, const QDate& first, const QDate& end);

// Takes the runs out of the store and keeps their ids in archived_runs, with the name of the
// archive file that holds each (`archive_of`: id to file name): all in one transaction, or on
// failure nothing.
Done RemoveArchived(QSqlDatabase& database, const QMap<QString, QString>& archive_of);

// Adds one archived run's rows as they were, within the caller's transaction; a run already
// there, or archived out of this store, is left as it is. Every row an import adds goes in
// here.
Expected<Added> AddArchivedRun(QSqlDatabase& database, const QJsonObject& run);

}  // namespace kovit::store
