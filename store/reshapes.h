#pragma once

#include <QSqlDatabase>

#include "record/expected.h"

namespace kovit::store {

// The upgrades that reshape rows in code rather than in SQL alone.

// Version 3: each step's eight measurement rows moved into its own row.
Done PackMeasurements(QSqlDatabase& database);

// Version 5: whether each run wrote to its ports, and whether it was an attempt at its alarm
// and at its relay module, for runs kept before the store said so, by record::IsAttempt
// from what the row holds.
Done FillAttempts(QSqlDatabase& database);

// Version 16: an id of its own for each jig mark kept before marks had one, so that a mark
// forwarded to the line's store goes in once. Marks alike in every column (two made in the
// same millisecond) each get one.
Done GiveJigMarksIds(QSqlDatabase& database);

}  // namespace kovit::store
