/*
 * Finds the drift warnings that stand at one run of a jig and keeps them in the store.
 * JudgeJigHealth reads the jig's settle series as cut at that run, puts each channel through
 * quality::WarningOf, and adds the operation counts that Switchings works out. The rows are kept
 * together in one call at the end.
 */
#include "finish/jig_health.h"

#include "quality/drift_warning.h"
#include "record/patterns.h"

namespace kovit::finish {

namespace {

// Runs weighted by how often their pattern set switches the channel: 3 runs at 4 switchings and 2
// runs at 1 give 14. A set whose name is not known adds nothing.
qint64 Switchings(const std::map<QString, qint64>& runs_per_patterns, int channel) {
  qint64 switchings = 0;
  for (const auto& [patterns, runs] : runs_per_patterns) {
    if (const auto set = record::PatternSetNamed(patterns.toStdString())) {
      switchings += runs * record::SwitchingsPerRun(*set, channel);
    }
  }
  return switchings;
}

}  // namespace

Expected<std::vector<store::JigWarningRow>> JudgeJigHealth(store::ResultsStore& results,
                                                           const record::RunRecord& record,
                                                           store::ForLine for_line) {
  const quality::WarningRules rules;
  QSqlDatabase database = results.Database();
  const auto cut =
      store::JigSeriesAt(database, record.id, rules.chart.baseline_points, rules.median_points);
  if (!cut) return cut.error();
  std::vector<store::JigWarningRow> warnings;
  // No series for this run is not an error: the list is empty and nothing is written.
  if (!*cut) return warnings;
  for (const store::SettleSeries& series : (*cut)->channels) {
    // The warning stands at this run only: a series whose latest point is another run's (the
    // channel did not settle in this one) says nothing new.
    if (series.RunOf(series.points.back()).order.id() != record.id) continue;
    std::vector<quality::ChartPoint> points;
    points.reserve(series.points.size());
    for (const store::SeriesPoint& p : series.points) {
      points.push_back({p.earliest_ms, series.RunOf(p).resolution_ms, false});
    }
    const auto warning = quality::WarningOf(series.channel, points, (*cut)->settle_limit_ms, rules);
    if (!warning) continue;
    warnings.push_back({record.id, series.channel, (*cut)->jig, (*cut)->measured, (*cut)->module,
                        quality::Name(warning->rule), warning->limits.centre_ms,
                        warning->limits.sigma_ms, warning->median_ms, warning->threshold_ms,
                        Switchings((*cut)->module_runs, series.channel),
                        Switchings((*cut)->jig_runs, series.channel)});
  }
  // A failure here returns the error in place of the warnings, so the caller never reports one
  // that was not kept.
  if (const Done kept = store::KeepJigWarnings(database, warnings, for_line); !kept) {
    return kept.error();
  }
  return warnings;
}

}  // namespace kovit::finish
