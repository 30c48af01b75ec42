#pragma once

#include <QSqlDatabase>
#include <QString>

#include "record/expected.h"

namespace kovit::store {

// The schema version this program writes: the number of upgrades in schema.cpp's table.
inline constexpr int kLatestSchema = 16;

// The store's schema version; 0 for a database that holds no store yet.
Expected<int> SchemaVersionOf(QSqlDatabase& database, const QString& where);

// Brings the store's schema to `up_to`, in place, once: every program that meets an old or
// new store at the same time waits for the first to bring it up to date, then finds it done.
// A store newer than this program is refused.
Done BringUpToDate(QSqlDatabase& database, const QString& where, int up_to);

}  // namespace kovit::store
