#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "record/expected.h"
#include "record/measured.h"
#include "store/run_order.h"

namespace kovit::store {

// A run of a series: what names it and where it falls.
struct SeriesRun {
  RunOrder order;
  // The run's resolution (its poll round trip): a chart cannot see spread finer than its
  // readings.
  double resolution_ms = 0;
};

// One run's settle time of a channel, a point of a control chart. Its run is kept once for
// the eight channels, in the series' runs: a month of a line is hundreds of thousands of
// points.
struct SeriesPoint {
  double earliest_ms = 0;  // the channel's settle time as capability and the margins judge it
  std::uint32_t run = 0;   // in SettleSeries::runs
  // The first run of its series after a mark on its jig: a new baseline starts here.
  bool restart = false;
};

// One channel's settle times in run order, in one of the series the control charts watch:
// - the jig's own health: the runs through one known-good module on one jig, or the reference
//   pair's runs on it (`module` names the known-good module, or the reference pair);
// - the product: the pairs tested at one station from one lot.
// Each apart by settle limit and pattern set. A known-good module replaced is a series of its
// own; a jig's series starts a new baseline at its first run after a mark on the jig.
struct SettleSeries {
  record::Measured measured = record::Measured::kPair;
  QString jig;
  QString module;
  QString station;  // of the product's series
  QString lot;      // of the product's series
  int settle_limit_ms = 0;
  QString patterns;
  int channel = 0;
  std::vector<SeriesPoint> points;
  // The points' runs, shared by the series read together.
  std::shared_ptr<const std::vector<SeriesRun>> runs;

  const SeriesRun& RunOf(const SeriesPoint& point) const { return (*runs)[point.run]; }
};

// The series of the runs that tested (no ERROR, no aborted run: their times are the
// station's) started (their local day) from `since` to `until`, both included: the jig's
// always, the product's when asked for.
Expected<std::vector<SettleSeries>> SettleSeriesOf(QSqlDatabase& database, const QDate& since,
                                                   const QDate& until, bool with_product);

}  // namespace kovit::store
