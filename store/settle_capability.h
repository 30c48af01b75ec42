#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

#include "record/expected.h"
#include "record/measured.h"
#include "store/grouping.h"

namespace kovit::store {

// One channel's settle times over the runs of one group, summed up from the runs' rows (see
// quality::SettleSummary for what capability makes of them). The groups: the jig, what `by`
// names beside it, the settle limit, the pattern set, what the runs measured (the pair, a jig
// through a known-good module, the reference pair), and whether their poll was too coarse for
// the limit; each apart.
struct SettleGroup {
  QString jig;
  QString group;  // the station, lot or revision when asked for; empty otherwise
  int settle_limit_ms = 0;
  QString patterns;
  record::Measured measured = record::Measured::kPair;
  bool coarse = false;  // poll resolution past a tenth of the limit
  int channel = 0;
  int units = 0;  // runs
  double mean_ms = 0;
  double squared_deviations = 0;
  std::optional<double> mean_moving_range_ms;  // over the runs by started_utc, then id
  double mean_latest_ms = 0;
  int marginal = 0;  // runs marked marginal on the channel
  double coarsest_resolution_ms = 0;
  std::vector<double> times_ms;  // in run order, for a histogram
};

// The runs started (their local day) from `since` to `until`, both included. `by` adds a
// grouping beside the jig (none, or kJig, for the jig alone).
Expected<std::vector<SettleGroup>> SettleGroupsOf(QSqlDatabase& database, const QDate& since,
                                                  const QDate& until,
                                                  std::optional<YieldBy> by = std::nullopt);

}  // namespace kovit::store
