// A unit's runs, newest first.
#include "report/reports.h"

#include <QLocale>
#include <map>
#include <set>

#include "page/run_words.h"
#include "page/svg_chart.h"

namespace kovit::report {

namespace {

// A unit's runs, each marked when a module of it was the known-good one or the run was the
// reference pair's, and whether it was an attempt at the unit asked about: what the repair
// limit counts.
ReportTable HistoryTable(const std::vector<store::RunSummary>& runs, const QString& serial) {
  ReportTable table{"History",
                    "The unit's runs, newest first.",
                    {"started", "outcome", "alarm", "relay", "station", "run", "known good",
                     "reference", "attempt"},
                    {},
                    {},
                    {}};
  table.key = {"started"};
  const auto yes_no = [](bool yes) { return QString(yes ? "yes" : "no"); };
  for (const store::RunSummary& run : runs) {
    const auto side = store::SideOf(run, serial);
    table.rows.push_back({run.started_local, run.outcome, run.alarm_serial, run.relay_serial,
                          run.station, run.id, Name(run.facts.known_good),
                          yes_no(run.facts.reference),
                          yes_no(side && IsAttempt(run.facts, *side))});
    table.rows_in_words.push_back(table.rows.back());
    table.rows_in_words.back()[0] = TimeInWords(run.started_local);
  }
  return table;
}

}  // namespace

Expected<ReportDocument> HistoryReport(store::ResultsStore& store, const Request& request) {
  const auto runs = store.History(request.serial);
  if (!runs) return runs.error();
  // An empty table would read as a unit with no runs yet, or a serial mistyped: said.
  if (runs->empty()) {
    return Error{QString("no run of %1 is in the store").arg(request.serial), kNoSuchUnit};
  }
  return ReportDocument{
      Tr("History of %1").arg(request.serial), {}, {HistoryTable(*runs, request.serial)}};
}

}  // namespace kovit::report
