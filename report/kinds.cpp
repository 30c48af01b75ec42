/*
 * Holds the table of report kinds and builds two of them, capability and drift. A caller finds a
 * kind by name and calls its function with the store and the request; a store error is passed back
 * in place of a document. Listed and Period supply wording for names and dates.
 */
#include "report/kinds.h"

#include <QLocale>

#include "report/capability.h"
#include "report/drift.h"
#include "report/rendering.h"
#include "report/reports.h"

namespace kovit::report {

using store::YieldBy;

// Built at the first call and kept until the program ends, so the pointers KindNamed gives out
// stay valid.
const std::vector<Kind>& Kinds() {
  // The fields are filled by position: the first flag is the need for a serial, the second whether
  // --all is taken. A kind's tables must stand in the order its function adds the parts.
  static const std::vector<Kind> kinds{
      {"yield",
       {{"yield", ""}},
       {YieldBy::kStation, YieldBy::kJig, YieldBy::kLot, YieldBy::kRevision, YieldBy::kOperator},
       false,
       false,
       YieldReport},
      {"channels",
       {{"faults", "the faults' Pareto"},
        {"marginal", "the marginal passes"},
        {"retests", "the retests that found no fault"}},
       {YieldBy::kJig, YieldBy::kLot},
       false,
       false,
       ChannelsReport},
      {"history", {{"history", ""}}, {}, true, false, HistoryReport},
      {"stations", {{"stations", ""}}, {}, false, false, StationsReport},
      {"capability",
       {{"capability", ""}},
       {YieldBy::kStation, YieldBy::kJig, YieldBy::kLot, YieldBy::kRevision, YieldBy::kOperator},
       false,
       false,
       CapabilityReport},
      {"drift",
       {{"warnings", "the warnings in force"}, {"breaks", "every rule broken, as --all gives"}},
       {},
       false,
       true,
       DriftReport},
      {"suspects", {{"suspects", ""}}, {}, false, false, SuspectsReport},
  };
  return kinds;
}

// The match is exact, case included: "Drift" finds nothing and gives null, which the caller must
// check for.
const Kind* KindNamed(const QString& name) {
  for (const Kind& kind : Kinds()) {
    if (name == kind.name) return &kind;
  }
  return nullptr;
}

QString Listed(const std::vector<QString>& names) {
  QString out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The first place is tested before the last, so a single name gets no " or ". Three names give
    // "a, b or c", and none gives an empty text.
    out += i == 0 ? "" : i + 1 == names.size() ? " or " : ", ";
    out += names[i];
  }
  return out;
}

QString Period(const Request& request) {
  return Tr("From %1 to %2")
      .arg(QLocale().toString(request.since, QLocale::ShortFormat),
           QLocale().toString(request.until, QLocale::ShortFormat));
}

Expected<ReportDocument> CapabilityReport(store::ResultsStore& store, const Request& request) {
  // Per jig always; what --by names goes beside it.
  const std::optional<YieldBy> beside =
      request.by && *request.by != YieldBy::kJig ? request.by : std::nullopt;
  // The same `beside` goes to the query and to the table. Asking for the jig leaves it empty, as
  // the groups are per jig already.
  const auto groups = store.SettleGroups(request.since, request.until, beside);
  if (!groups) return groups.error();
  ReportDocument report{
      Tr("Capability of the settle times"), Period(request), {CapabilityTable(*groups, beside)}};
  // On a page, how the times of each channel to watch or act on spread against the limit.
  if (request.charts) {
    for (const store::SettleGroup& group : *groups) {
      if (!WorthAHistogram(group)) continue;
      auto& charts = report.parts.front().charts;
      // Numbered by the charts already there, from 1, so groups passed over leave no gap.
      charts.push_back(SettleHistogram(group, static_cast<int>(charts.size()) + 1));
    }
  }
  return report;
}

Expected<ReportDocument> DriftReport(store::ResultsStore& store, const Request& request) {
  const auto series = store.SeriesInRunOrder(request.since, request.until, request.all);
  if (!series) return series.error();
  ReportDocument report{
      Tr("Drift of the settle times"), Period(request), {DriftWarningsTable(*series)}};
  // The flag both widens the query and adds this part. Without it the report has the warnings
  // alone, and Printed gives an empty plain CSV for part 1.
  if (request.all) report.parts.push_back(RuleBreaksTable(*series));
  return report;
}

}  // namespace kovit::report
