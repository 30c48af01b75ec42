#pragma once

#include <QSqlDatabase>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "record/expected.h"
#include "record/measured.h"
#include "store/outbox.h"
#include "store/settle_series.h"

namespace kovit::store {

// What happened to a jig before the runs after it: their control charts start a new baseline.
enum class JigMarkKind { kJigServiced, kModuleReplaced };
const char* Name(JigMarkKind kind);  // "jig serviced", "known-good module replaced"

struct JigMark {
  QString jig;
  JigMarkKind kind = JigMarkKind::kJigServiced;
  QString module;  // the known-good module put on the jig, when one was replaced
  QString station;
  QString at_utc;  // as the runs' started_utc is written, so that the two compare as text
  QString id;      // a UUID, the mark's own; one is made for a mark added without one

  bool operator==(const JigMark&) const = default;
};

// A mark already there (by its id) is left as it is. Queued with kQueue for the line's store,
// in the transaction that adds it.
Done AddJigMark(QSqlDatabase& database, const JigMark& mark, ForLine for_line = ForLine::kNo);
// Every jig's marks' times, oldest first.
Expected<std::map<QString, std::vector<QString>>> JigMarkTimes(QSqlDatabase& database);

// The jig's own health as a run on it leaves it: the series that run belongs to (its
// known-good module's on that jig, or its reference pair's; the same settle limit and
// pattern set) up to that run, each channel cut to what the station's warning reads: the
// first `baseline` points since the jig's latest mark before the run (the chart's limits) and
// the last `recent` (its rules and the median). The points between change neither.
struct JigSeriesCut {
  QString jig;
  record::Measured measured = record::Measured::kReference;  // never the pair's
  QString module;  // the known-good module, or the reference pair
  int settle_limit_ms = 0;
  QString patterns;
  std::vector<SettleSeries> channels;  // with a point, in channel order
  // Runs that tested through the module's side (any jig) and through the jig since it
  // was last serviced, per pattern set: what their operations are counted from.
  std::map<QString, qint64> module_runs;
  std::map<QString, qint64> jig_runs;
};

// None for a run that is neither a known-good module's nor the reference pair's, or that did
// not test (an ERROR's times are the station's).
Expected<std::optional<JigSeriesCut>> JigSeriesAt(QSqlDatabase& database, const QString& run_id,
                                                  int baseline, int recent);

// A warning the station gave after a run, kept with it: a row of jig_warnings.
struct JigWarningRow {
  QString run_id;
  int channel = 0;
  QString jig;
  record::Measured measured = record::Measured::kReference;
  QString module;
  QString rule;  // the rule broken, by its name
  double centre_ms = 0;
  double sigma_ms = 0;
  double median_ms = 0;
  double threshold_ms = 0;
  qint64 module_operations = 0;  // the channel's switchings in the module's runs
  qint64 jig_operations = 0;     // ...and in the jig's since it was last serviced

  bool operator==(const JigWarningRow&) const = default;
};

// In one transaction; a run's warnings kept already are left as they are. With kQueue each one
// kept is queued for the line's store in that transaction.
Done KeepJigWarnings(QSqlDatabase& database, const std::vector<JigWarningRow>& warnings,
                     ForLine for_line = ForLine::kNo);
Expected<std::vector<JigWarningRow>> JigWarningsOf(QSqlDatabase& database, const QString& run_id);

}  // namespace kovit::store
