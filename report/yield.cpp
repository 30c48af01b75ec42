// The yield: the units of some days by their first attempt, and the days' runs.
#include "report/reports.h"

#include <QLocale>
#include <map>
#include <set>

#include "page/run_words.h"
#include "page/svg_chart.h"

namespace kovit::report {

namespace {

// The first-pass yield of each day over every group, as bars: what a manager looks at first.
QString YieldChart(const std::vector<store::DayYield>& days) {
  std::map<QString, std::pair<int, int>> by_day;  // first passes, units
  for (const store::DayYield& d : days) {
    by_day[d.day].first += d.first_pass;
    by_day[d.day].second += d.units;
  }
  std::vector<page::ChartBar> bars;
  for (const auto& [day, counts] : by_day) {
    if (counts.second > 0) bars.push_back({DayInWords(day), double(counts.first) / counts.second});
  }
  return page::BarChartSvg(
      "yield-by-day",
      {Tr("First-pass yield by day"), Tr("day"), Tr("first-pass yield"), Tr("No unit was tested.")},
      bars, page::PercentOfOne(), 1.0, page::BarNames::kAlongAnAxis);
}

// The day's runs by outcome, then its units by their first attempt: first-pass (at the first
// attempt), second-pass (at the first or the second), final (at the latest), and the share of
// the units' attempts that ended in ERROR.
ReportTable YieldTable(const std::vector<store::DayYield>& days, store::YieldBy by) {
  ReportTable table{"Yield",
                    "Units by their first attempt; runs that were attempts by their outcome.",
                    {"day", store::Name(by), "runs", "pass", "fail", "error", "aborted", "units",
                     "first pass", "first-pass yield", "suspect units",
                     "first-pass yield without suspects", "second pass", "second-pass yield",
                     "final pass", "final yield", "attempts", "error attempts", "error rate"},
                    {},
                    ColumnsFrom(2, 19),
                    {YieldChart(days)}};
  table.shares = {9, 11, 13, 15, 18};
  table.key = {"day", store::Name(by)};
  table.first = {"first-pass yield",  "first-pass yield without suspects",
                 "second-pass yield", "final yield",
                 "error rate",        "units"};
  for (const store::DayYield& d : days) {
    table.rows.push_back(
        {d.day, d.group, QString::number(d.Runs()), QString::number(d.passes),
         QString::number(d.fails), QString::number(d.errors), QString::number(d.aborted),
         QString::number(d.units), QString::number(d.first_pass), ShareCell(d.FirstPassYield()),
         QString::number(d.suspect_units), ShareCell(d.FirstPassYieldWithoutSuspects()),
         QString::number(d.second_pass), ShareCell(d.SecondPassYield()),
         QString::number(d.final_pass), ShareCell(d.FinalYield()), QString::number(d.attempts),
         QString::number(d.error_attempts), ShareCell(d.ErrorRate())});
    table.rows_in_words.push_back(table.rows.back());
    table.rows_in_words.back()[0] = DayInWords(d.day);
  }
  return table;
}

}  // namespace

Expected<ReportDocument> YieldReport(store::ResultsStore& store, const Request& request) {
  const store::YieldBy by = request.by.value_or(store::YieldBy::kStation);
  const auto days = store.Yield(request.since, request.until, by);
  if (!days) return days.error();
  return ReportDocument{Tr("Yield"), Period(request), {YieldTable(*days, by)}};
}

Expected<store::DayYield> DayAt(store::ResultsStore& store, const QString& station,
                                const QDate& day) {
  const auto days = store.Yield(day, day);
  if (!days) return days.error();
  store::DayYield at;
  at.day = day.toString(Qt::ISODate);
  at.group = station;
  for (const store::DayYield& d : *days) {
    if (d.group == station) at = d;
  }
  return at;
}

}  // namespace kovit::report
