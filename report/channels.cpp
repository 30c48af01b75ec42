// The channels over some days: the faults' Pareto, the marginal passes, the retests.
#include "report/reports.h"

#include <QLocale>
#include <map>
#include <set>

#include "page/run_words.h"
#include "page/svg_chart.h"

namespace kovit::report {

namespace {

// The faults' Pareto: which kind on which channel (of which jig or lot) makes most of them,
// and how much of all of them the ones above it make together.
ReportTable FaultsTable(const std::vector<store::FaultCount>& faults,
                        std::optional<store::YieldBy> by) {
  QStringList header{"fault", "channel", "count", "share", "cumulative share"};
  if (by) header.prepend(store::Name(*by));
  // A grouping puts its column in front, so the count moves from index 2 to 3 and the two shares
  // from 3 and 4 to 4 and 5. The sets of column indexes are built from this one number to keep
  // step with the header.
  const qsizetype first_number = by ? 3 : 2;
  ReportTable table{"Faults by kind and channel",
                    "The faults of the attempts, the most frequent first; a bridge or a swap "
                    "counts on both of its channels.",
                    header,
                    {},
                    ColumnsFrom(first_number, first_number + 1),
                    {}};
  table.shares = {first_number + 1, first_number + 2};
  // These names must match the header's English text exactly: PageOrder looks a column up by name
  // and passes over one it cannot find.
  table.key = {"fault", "channel"};
  if (by) table.key.prepend(store::Name(*by));
  // The total needs a pass of its own, since the first row already divides by it. With no faults
  // the second loop does not run, so nothing is divided by zero.
  int whole = 0;
  for (const store::FaultCount& fault : faults) whole += fault.count;
  int sum = 0;
  std::vector<page::ChartBar> bars;
  for (const store::FaultCount& fault : faults) {
    // Added before the row is built, so a row's cumulative share includes its own count: 6, 3 and
    // 1 give 0.6, 0.9 and 1.0. Nothing is sorted here; the order is the store's.
    sum += fault.count;
    QStringList row{fault.kind, QString::number(fault.channel), QString::number(fault.count),
                    ShareCell(double(fault.count) / whole), ShareCell(double(sum) / whole)};
    // A kind that has no match among the record's names keeps the store's text in the words too.
    const auto kind = record::Named<record::FaultKind>(fault.kind.toStdString());
    const QString kind_in_words = kind ? page::FaultKindInWords(*kind) : fault.kind;
    QStringList in_words = row;
    // Index 0 is the fault only until the group is prepended below, so the words go in first.
    in_words[0] = kind_in_words;
    if (by) {
      row.prepend(fault.group);
      in_words.prepend(fault.group);
    }
    table.rows.push_back(row);
    table.rows_in_words.push_back(in_words);
    // The channel first: a kind's long name is what a label's room cuts.
    bars.push_back({Tr("channel %1: %2").arg(fault.channel).arg(kind_in_words), double(fault.count),
                    by ? (fault.group.isEmpty() ? QString("—") : fault.group) : QString()});
  }
  if (!bars.empty()) {
    table.charts.push_back(page::ParetoSvg(
        "faults-pareto", {Tr("Faults by kind and channel"), {}, Tr("faults"), Tr("No fault.")},
        bars, Tr("the rest")));
  }
  return table;
}

// A channel's marginal passes, once a run: its relay or the jig wearing.
ReportTable MarginalTable(const std::vector<store::ChannelMarginal>& channels) {
  ReportTable table{"Marginal passes by channel",
                    "The attempts in which a channel passed marked marginal.",
                    {"channel", "runs marked marginal"},
                    {},
                    {1},
                    {}};
  table.key = {"channel"};
  std::vector<page::ChartBar> bars;
  // Only the plain rows are filled, as their cells are bare numbers: a page falls back to them
  // when rows_in_words differs in size.
  for (const store::ChannelMarginal& row : channels) {
    table.rows.push_back({QString::number(row.channel), QString::number(row.runs)});
    bars.push_back({Tr("channel %1").arg(row.channel), double(row.runs)});
  }
  if (!bars.empty()) {
    table.charts.push_back(page::BarChartSvg("marginal-by-channel",
                                             {Tr("Marginal passes by channel"), Tr("channel"),
                                              Tr("runs"), Tr("No channel passed marginal.")},
                                             bars, page::Plain()));
  }
  return table;
}

// Takes the stations in the store's order. Their names go untranslated into the cells and the bar
// labels alike.
ReportTable RetestsTable(const std::vector<store::StationCount>& stations) {
  ReportTable table{"Retests that passed with no fault found",
                    "Passing attempts right after a failed attempt at the same unit, by the "
                    "station of the pass.",
                    {"station", "retests passed"},
                    {},
                    {1},
                    {}};
  table.key = {"station"};
  std::vector<page::ChartBar> bars;
  for (const store::StationCount& s : stations) {
    table.rows.push_back({s.station, QString::number(s.count)});
    bars.push_back({s.station, double(s.count)});
  }
  if (!bars.empty()) {
    table.charts.push_back(
        page::BarChartSvg("retests-by-station",
                          {Tr("Retests that passed with no fault found"), Tr("station"),
                           Tr("retests"), Tr("No retest passed after a failure.")},
                          bars, page::Plain()));
  }
  return table;
}

}  // namespace

// Runs three queries and returns the first error at once, so no report comes out with a part
// missing. The parts follow the order in which Kinds() names this kind's tables, and a CSV with no
// part chosen takes the first. The grouping reaches the faults alone; the other two tables cover
// the same days ungrouped.
Expected<ReportDocument> ChannelsReport(store::ResultsStore& store, const Request& request) {
  const auto faults = store.FaultPareto(request.since, request.until, request.by);
  if (!faults) return faults.error();
  const auto channels = store.MarginalPasses(request.since, request.until);
  if (!channels) return channels.error();
  const auto retests = store.NoFaultFoundRetests(request.since, request.until);
  if (!retests) return retests.error();
  return ReportDocument{
      Tr("Faults by channel"),
      Period(request),
      {FaultsTable(*faults, request.by), MarginalTable(*channels), RetestsTable(*retests)}};
}

}  // namespace kovit::report
