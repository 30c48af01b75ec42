/*
 * Turns series of settle times into two tables, the warnings in force and the rule breaks, with
 * control charts beside them. Each series first becomes chart points in the same order and number,
 * so an index that the quality code gives back also finds the run in the series. That code judges
 * the points; here its results become cells, once plain and once in the reader's words, and
 * SegmentChart draws the stretch that one set of limits covers.
 */
#include "report/drift.h"

#include "page/run_words.h"

#include "page/svg_chart.h"
#include "quality/control_chart.h"
#include "quality/drift_warning.h"

namespace kovit::report {

namespace {

// A page shows at most this many of the product's charts, the first series with breaks.
constexpr int kProductCharts = 12;

// Keeps one point for each point of the series, in order: RuleBreaksTable uses a break's index on
// series.points, so dropping or sorting points here would name the wrong run. The resolution is
// the run's, and the restart flag is what later ends a segment.
std::vector<quality::ChartPoint> PointsOf(const store::SettleSeries& series) {
  std::vector<quality::ChartPoint> points;
  points.reserve(series.points.size());
  for (const store::SeriesPoint& p : series.points) {
    points.push_back({p.earliest_ms, series.RunOf(p).resolution_ms, p.restart});
  }
  return points;
}

// Two decimals with a dot whatever the locale, so 12.3 gives "12.30"; the rendering swaps in
// another decimal point where its format needs one.
QString Ms(double value) {
  return QString::number(value, 'f', 2);
}

// "known-good relay R-77 on jig J-3", "station S-1, lot L-12".
QString Whose(const store::SettleSeries& s) {
  if (!record::OfTheJig(s.measured)) return QString("station %1, lot %2").arg(s.station, s.lot);
  // All the texts go in through one arg call, so a "%3" inside a module's name is not taken for a
  // place to fill.
  return QString("%1 %2 on jig %3").arg(record::Name(s.measured), s.module, s.jig);
}

// The same, in the reader's language, for a chart's title.
QString WhoseInWords(const store::SettleSeries& s) {
  if (!record::OfTheJig(s.measured)) return Tr("station %1, lot %2").arg(s.station, s.lot);
  return Tr("%1 %2 on jig %3").arg(page::MeasuredInWords(s.measured), s.module, s.jig);
}

// The chart of the segment `limits` are of: its points from the segment's first to the next
// mark on the jig, against them and the settle limit, each of `breaks` in it ringed where it
// began, numbered as the rule breaks' table numbers them (a channel's own points). The points
// on the other side of a mark are judged by other limits, or none.
QString SegmentChart(const QString& id, const store::SettleSeries& s,
                     const std::vector<quality::ChartPoint>& points,
                     const quality::ChartLimits& limits,
                     const std::vector<quality::RuleBreak>& breaks) {
  std::vector<double> values;
  for (auto p = points.begin() + limits.first; p != points.end(); ++p) {
    // The segment's first point may carry the restart mark itself, so a mark ends the segment only
    // once a value is in. With first at 5 and marks at 5 and 12, points 5 to 11 are drawn.
    if (p->restart && !values.empty()) break;
    values.push_back(p->value_ms);
  }
  std::vector<page::PointMark> marks;
  for (const quality::RuleBreak& b : breaks) {
    // Breaks are indexed over the whole series. With first at 5 and seven values, those at 4 or 12
    // belong to other segments and are left out.
    if (b.point < limits.first || b.point >= limits.first + static_cast<int>(values.size())) {
      continue;
    }
    // A mark's place counts from the segment's start: a break at point 8 in a segment from 5 sits
    // at 3. Its label is the rule's number.
    marks.push_back({static_cast<std::size_t>(b.point - limits.first),
                     QString::number(static_cast<int>(b.rule)), Tr(quality::Name(b.rule))});
  }
  page::ControlLines lines{
      limits.centre_ms,          limits.lower_ms,   limits.upper_ms,
      double(s.settle_limit_ms), Tr("centre line"), Tr("control limits (3 sigma)"),
      Tr("settle limit"),
  };
  // The last argument numbers the first drawn point from 1 over the whole series, so index 5 shows
  // as 6, as in the table's "run in the series".
  return page::PointsWithLimitsSvg(id,
                                   {Tr("%1, channel %2").arg(WhoseInWords(s)).arg(s.channel),
                                    Tr("runs in order"),
                                    Tr("settle time (ms)"),
                                    {}},
                                   values, lines, marks, limits.first + 1);
}

}  // namespace

ReportTable DriftWarningsTable(const std::vector<store::SettleSeries>& series) {
  ReportTable table{
      "Warnings in force",
      "A known-good module's or the reference pair's channel slower than its baseline: an "
      "upward rule broken at the latest run, and the median of the last 8 runs at least 3 "
      "sigma and 5 % of the settle limit above the centre line.",
      {"jig", "runs of", "module", "settle limit (ms)", "patterns", "channel", "runs",
       "centre (ms)", "sigma (ms)", "median of the last 8 (ms)", "threshold (ms)", "rule",
       "latest run"},
      {},
      {3, 5, 6, 7, 8, 9, 10},
      {}};
  table.key = {"jig", "module", "channel"};
  table.first = {"median of the last 8 (ms)", "threshold (ms)", "centre (ms)", "rule",
                 "latest run"};
  for (const store::SettleSeries& s : series) {
    // The product's series are passed over here even when the store returned them; their breaks
    // show in RuleBreaksTable.
    if (!record::OfTheJig(s.measured)) continue;
    const std::vector<quality::ChartPoint> points = PointsOf(s);
    const auto warning = quality::WarningOf(s.channel, points, s.settle_limit_ms);
    if (!warning) continue;
    const QStringList row{s.jig,
                          record::Name(s.measured),
                          s.module,
                          QString::number(s.settle_limit_ms),
                          s.patterns,
                          QString::number(s.channel),
                          QString::number(points.size()),
                          Ms(warning->limits.centre_ms),
                          Ms(warning->limits.sigma_ms),
                          Ms(warning->median_ms),
                          Ms(warning->threshold_ms),
                          quality::Name(warning->rule),
                          s.RunOf(s.points.back()).order.id()};
    // The indexes replaced below are places in the row above, 1 for what was measured, 4 for the
    // patterns and 11 for the rule. A column added or moved there must move them too.
    QStringList in_words = row;
    in_words[1] = page::MeasuredInWords(s.measured);
    in_words[4] = Tr(qPrintable(s.patterns));
    in_words[11] = Tr(quality::Name(warning->rule));
    table.rows.push_back(row);
    table.rows_in_words.push_back(in_words);
    // The row is already in, so the first chart is "drift-1" and each number matches its row. The
    // limits are the warning's, while the breaks come from ChartOf over the same points, so their
    // indexes agree.
    table.charts.push_back(SegmentChart(QString("drift-%1").arg(table.rows.size()), s, points,
                                        warning->limits, quality::ChartOf(points).breaks));
  }
  return table;
}

ReportTable RuleBreaksTable(const std::vector<store::SettleSeries>& series) {
  ReportTable table{
      "Rule breaks",
      "Every Western Electric rule broken, once per excursion, at the run where it began. A "
      "stable process breaks one of them about once every 92 points: a break alone is a "
      "question, not a verdict.",
      {"series", "settle limit (ms)", "patterns", "channel", "run in the series", "started", "run",
       "rule", "side"},
      {},
      {1, 3, 4},
      {}};
  // The names here and in `first` only set the order of columns on a page; text and CSV keep the
  // header's order.
  table.key = {"series", "channel"};
  table.first = {"run in the series", "rule", "side", "started"};
  for (const store::SettleSeries& s : series) {
    const std::vector<quality::ChartPoint> points = PointsOf(s);
    const quality::ControlChart chart = quality::ChartOf(points);
    // The product's chart beside its breaks: a lot or a supplier shifting shows as a step in
    // it. (The jig's own charts are the warnings'.)
    if (!record::OfTheJig(s.measured) && !chart.breaks.empty() && !chart.limits.empty() &&
        static_cast<int>(table.charts.size()) < kProductCharts) {
      // Drawn against the last set of limits, so breaks in earlier segments get a row but no ring.
      // Once the page has its twelve charts, further series still get their rows.
      table.charts.push_back(SegmentChart(QString("product-%1").arg(table.charts.size() + 1), s,
                                          points, chart.limits.back(), chart.breaks));
    }
    for (const quality::RuleBreak& b : chart.breaks) {
      // The break's point is an index from 0 into the series; the table shows it from 1, so index
      // 7 reads as run 8.
      const store::RunOrder& at = s.RunOf(s.points[static_cast<std::size_t>(b.point)]).order;
      const QString started = at.started_utc();
      const char* side = b.side == quality::Side::kUp ? "up" : "down";
      table.rows.push_back({Whose(s), QString::number(s.settle_limit_ms), s.patterns,
                            QString::number(s.channel), QString::number(b.point + 1), started,
                            at.id(), quality::Name(b.rule), side});
      // One row in words for each plain row, with the same nine cells in the same order: a page
      // takes these only when both lists are equally long, and finds columns by the plain header.
      table.rows_in_words.push_back({WhoseInWords(s), QString::number(s.settle_limit_ms),
                                     Tr(qPrintable(s.patterns)), QString::number(s.channel),
                                     QString::number(b.point + 1), TimeInWords(started), at.id(),
                                     Tr(quality::Name(b.rule)), Tr(side)});
    }
  }
  return table;
}

}  // namespace kovit::report
