#pragma once

#include <QString>
#include <optional>

#include "record/measured.h"

namespace kovit::store {

// The one rule of which runs make a series of the jig's own health, for the drift report and
// the station's judging alike: a reference run is in its reference pair's series, another run
// with a known-good module on the jig in that module's; a pair's run in none of the jig's
// (the product's, by station and lot). Beside it, every series keeps to one jig, one settle
// limit and one pattern set, and starts anew after a mark on its jig.

// SQL over runs `alias`: the series' `measured` (NULL for a pair's run) and its module (the
// known-good module, or the reference pair as "ALARM + RELAY"; NULL for a pair's run).
QString MeasuredSql(const QString& alias);
QString ModuleSql(const QString& alias);

// SQL over runs `alias` for the runs of the series that `measured` names through the
// modules bound as :alarm and :relay (the run's own serials; a known-good series takes one of
// them): by the serials' indexes. None for a pair's run.
std::optional<QString> SeriesRunsSql(record::Measured measured, const QString& alias);

}  // namespace kovit::store
