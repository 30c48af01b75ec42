#pragma once

#include <QString>
#include <optional>

#include "record/attempts.h"

namespace kovit::store {

// What the line's figures are told apart by, beside the day: a unit's first attempt's
// station, jig, lot, revision or operator, or a run's.
enum class YieldBy { kStation, kJig, kLot, kRevision, kOperator };
// "station", "jig", "lot", "revision", "operator".
const char* Name(YieldBy by);
std::optional<YieldBy> YieldByNamed(const QString& name);

// The one place that says how each grouping keys a row, as SQL:
// - a run `alias` of runs, whole: by revision, both its modules' ("alarm A1, relay B2"), the
//   pair it measured;
QString GroupOfRun(YieldBy by, const QString& alias);
// - one side of a run `alias`, as the yield counts a run under each of its modules' revisions
//   ("alarm A1"); by anything else the run's own key;
QString GroupOfSide(YieldBy by, record::Side side, const QString& alias);
// - a unit of the units table, by its first attempt; by revision its own module's, named with
//   its side ("alarm B2").
QString GroupOfUnit(YieldBy by);

}  // namespace kovit::store
