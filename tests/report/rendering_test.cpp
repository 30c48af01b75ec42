// A report's rows written out: the CSV a script reads, the CSV a spreadsheet set to Russian
// opens as it is, and the page, whose words come from the stations and must stay words.
#include <gtest/gtest.h>
#include <QRegularExpression>

#include "page/drawings.h"
#include "page/markup.h"
#include "page/svg_chart.h"
#include "report/rendering.h"

namespace kovit::report {
namespace {

ReportDocument OneTable(const QStringList& row) {
  return {"Yield", {}, {{"Yield", {}, {"lot", "share"}, {row}, {1}, {}}}};
}

struct CsvCase {
  const char* name;
  QStringList row;
  ReportFormat format;
  QByteArray expected;
};

TEST(ReportCsv, QuotesWhatTheSeparatorOrALineEndWouldSplit) {
  const QByteArray bom = "\xEF\xBB\xBF";
  const CsvCase cases[] = {
      {"plain", {"L1", "50.0 %"}, ReportFormat::kCsv, "lot,share\r\nL1,50.0 %\r\n"},
      {"a comma quoted", {"L1,2", "1"}, ReportFormat::kCsv, "lot,share\r\n\"L1,2\",1\r\n"},
      {"a semicolon is a plain letter", {"a;b", "1"}, ReportFormat::kCsv, "lot,share\r\na;b,1\r\n"},
      {"a quote, a semicolon and a line",
       {"a \"q\";\nb", "2"},
       ReportFormat::kCsv,
       "lot,share\r\n\"a \"\"q\"\";\nb\",2\r\n"},
      {"excel: a semicolon, a quote and a line",
       {"a \"q\";\nb", "2"},
       ReportFormat::kExcelCsv,
       bom + "lot;share\r\n\"a \"\"q\"\";\nb\";2\r\n"},
      // The comma is the decimal comma, no separator: left bare.
      {"excel: a comma bare, the number's point a comma",
       {"L1,2", "50.5 %"},
       ReportFormat::kExcelCsv,
       bom + "lot;share\r\nL1,2;50,5 %\r\n"},
      // A lot named like a number is a name: its point stays.
      {"excel: a point in a word stays",
       {"1.2", "3"},
       ReportFormat::kExcelCsv,
       bom + "lot;share\r\n1.2;3\r\n"},
      {"excel: Cyrillic in UTF-8",
       {"Партия 7", "1"},
       ReportFormat::kExcelCsv,
       bom + QString("lot;share\r\nПартия 7;1\r\n").toUtf8()},
  };
  for (const CsvCase& c : cases) {
    EXPECT_EQ(Printed(OneTable(c.row), c.format), c.expected) << c.name;
  }
}

// A report of several parts: a CSV holds one table, the first unless another is named, with no
// title line and no blank line for a spreadsheet to take for rows; text holds each under its
// title, a blank line between, or the one named alone.
TEST(ReportCsv, HoldsOneTableTextEveryPart) {
  ReportDocument report{"Faults", {}, {}};
  report.parts.push_back({"Faults; by channel", {}, {"channel", "count"}, {{"3", "2"}}, {1}, {}});
  report.parts.push_back({"Retests", {}, {"station", "retests"}, {{"line-1", "1"}}, {1}, {}});
  EXPECT_EQ(Printed(report, ReportFormat::kExcelCsv),
            "\xEF\xBB\xBF"
            "channel;count\r\n3;2\r\n");
  EXPECT_EQ(Printed(report, ReportFormat::kCsv, 1), "station,retests\r\nline-1,1\r\n");
  EXPECT_EQ(Printed(report, ReportFormat::kText),
            "Faults; by channel\nchannel  count\n3        2\n\n"
            "Retests\nstation  retests\nline-1   1\n");
  EXPECT_EQ(Printed(report, ReportFormat::kText, 1), "station  retests\nline-1   1\n");
}

// A share is a number for a spreadsheet, the fraction ("0.944444", with the decimal comma in
// Excel's dialect), none an empty field; for a person a percentage, none "—".
TEST(ReportCsv, SharesAreFractionsForASpreadsheetAndPercentagesForAPerson) {
  EXPECT_EQ(ShareCell(17.0 / 18), "0.944444");
  EXPECT_EQ(ShareCell(1.0), "1");
  EXPECT_EQ(ShareCell(0.0), "0");
  EXPECT_EQ(ShareCell(0.5), "0.5");
  EXPECT_EQ(ShareCell(std::nullopt), "");
  ReportDocument report{"Yield", {}, {}};
  report.parts.push_back(
      {"Yield",
       {},
       {"day", "runs", "yield"},
       {{"2026-12-01", "18", ShareCell(17.0 / 18)}, {"2026-12-02", "0", ShareCell(std::nullopt)}},
       {1},
       {}});
  report.parts.back().shares = {2};
  EXPECT_EQ(Printed(report, ReportFormat::kCsv),
            "day,runs,yield\r\n2026-12-01,18,0.944444\r\n2026-12-02,0,\r\n");
  EXPECT_EQ(Printed(report, ReportFormat::kExcelCsv),
            "\xEF\xBB\xBF"
            "day;runs;yield\r\n2026-12-01;18;0,944444\r\n2026-12-02;0;\r\n");
  EXPECT_EQ(Printed(report, ReportFormat::kText),
            "day         runs  yield\n2026-12-01  18    94.4 %\n2026-12-02  0     —\n");
  const QString html = QString::fromUtf8(Printed(report, ReportFormat::kHtml));
  EXPECT_TRUE(html.contains(">94.4 %</td>")) << qPrintable(html);
  EXPECT_TRUE(html.contains(">—</td>")) << qPrintable(html);
}

// What the stations name (a serial, a station, a jig) goes on the page as text, never as
// markup: in the tables, the titles and the charts' labels.
TEST(ReportHtml, EscapesTheStationsWords) {
  const QString hostile = "<img src=x onerror=\"alert('1')\">&";
  const QString escaped = "&lt;img src=x onerror=&quot;alert(&#39;1&#39;)&quot;&gt;&amp;";
  EXPECT_EQ(page::Escaped(hostile), escaped);
  ReportDocument report{hostile, hostile, {}};
  report.parts.push_back({"Stations",
                          {},
                          {"station"},
                          {{hostile}},
                          {},
                          {page::BarChartSvg("bars", {hostile, hostile, hostile, hostile},
                                             {{hostile, 1}}, page::Plain())}});
  const QString html = QString::fromUtf8(Printed(report, ReportFormat::kHtml));
  EXPECT_FALSE(html.contains("<img")) << qPrintable(html);
  EXPECT_FALSE(html.contains("<script")) << qPrintable(html);
  // The title, the subtitle, the cell, and the chart's title (twice: its <title> and its
  // text), axes and label, each as text; a label too long is cut, but never inside an entity.
  EXPECT_GE(html.count(escaped), 5) << qPrintable(html);
  EXPECT_FALSE(html.contains(QRegularExpression("&[a-z#0-9]*…"))) << qPrintable(html);
}

// The Pareto's bars come largest first whatever order they are given in, and its line climbs
// to the whole: the last point of the cumulative line stands at 100 %.
TEST(ReportCharts, ParetoSortsItsBarsAndClimbsToTheWhole) {
  const QString svg = page::ParetoSvg("p", {"t", "x", "y", "none"},
                                      {{"small", 1}, {"large", 6}, {"middle", 3}}, "rest");
  const qsizetype large = svg.indexOf(">large<");
  const qsizetype middle = svg.indexOf(">middle<");
  const qsizetype small = svg.indexOf(">small<");
  ASSERT_GE(large, 0) << qPrintable(svg);
  EXPECT_LT(large, middle);
  EXPECT_LT(middle, small);
  const QRegularExpressionMatch line =
      QRegularExpression("<polyline points=\"([^\"]*)\"").match(svg);
  ASSERT_TRUE(line.hasMatch());
  const QStringList points = line.captured(1).split(' ');
  ASSERT_EQ(points.size(), 3);
  // The plot's top is where 100 % stands: the same height as the 100 % label's grid line.
  const double top = points.back().split(',').back().toDouble();
  const double first = points.front().split(',').back().toDouble();
  EXPECT_LT(top, first);
  EXPECT_DOUBLE_EQ(top, 44.0);
}

// A Pareto whose names would be cut beneath its bars (a fault's long name, in Russian longer
// still) numbers every bar and names each whole in its legend, in the bars' order.
TEST(ReportCharts, ParetoNamesEveryBarWholeWhereNamesDoNotFitBeneathThem) {
  std::vector<page::ChartBar> bars;
  for (int n = 1; n <= 15; ++n) {
    bars.push_back({QString("channel %1: bridged with another (wired-OR)").arg(n), 30.0 - n,
                    QString("L-2027-%1").arg(n)});
  }
  const QString chart = page::ParetoSvg("p", {"t", "x", "y", "none"}, bars, "rest");
  const qsizetype legend = chart.indexOf("<ol class=\"legend\" id=\"p-legend\">");
  ASSERT_GE(legend, 0) << qPrintable(chart);
  const QString svg = chart.left(legend);
  for (int n = 1; n <= 15; ++n) {
    EXPECT_TRUE(svg.contains(QString(">%1</text>").arg(n))) << n;
    EXPECT_TRUE(chart.mid(legend).contains(
        QString("<li>channel %1: bridged with another (wired-OR) — L-2027-%1</li>").arg(n)))
        << n;
  }
  EXPECT_EQ(chart.mid(legend).count("<li>"), 15);
  EXPECT_FALSE(svg.contains("bridged")) << "a name beneath a bar";
}

// A control chart's points past a limit are drawn in the limit's colour, the rest not; its
// axis stands on 0 and reaches past the settle limit, drawn solid; each break is ringed at its
// point, numbered as the series is.
TEST(ReportCharts, AControlChartStandsOnZeroWithItsLimitsAndBreaks) {
  const QString chart = page::PointsWithLimitsSvg(
      "c", {"t", "x", "y", "none"}, {0.5, 2, 9, 2, 3},
      page::ControlLines{2, 1.0, 4.0, 30.0, "centre", "limits", "settle limit"},
      {{2, "1", "one point beyond 3 sigma"}}, 11);
  const QString svg = chart.left(chart.indexOf("</svg>"));
  const QString limit = "fill=\"" + page::ChartLimitColour().name() + "\"";
  EXPECT_EQ(svg.count("<circle"), 6);  // five points and a ring
  EXPECT_EQ(svg.count(limit), 2) << qPrintable(svg);
  EXPECT_EQ(svg.count("class=\"control-limit\""), 2);
  EXPECT_TRUE(svg.contains("class=\"settle-limit\"")) << qPrintable(svg);
  EXPECT_TRUE(svg.contains("class=\"break\" data-point=\"13\"")) << qPrintable(svg);
  QStringList values;
  for (const auto& v : QRegularExpression("class=\"value\">([^<]*)<").globalMatch(svg)) {
    values << v.captured(1);
  }
  EXPECT_EQ(values.front(), "0") << qPrintable(values.join(' '));
  EXPECT_GE(values.back().toDouble(), 30) << qPrintable(values.join(' '));
  EXPECT_TRUE(chart.contains("<li>")) << "no legend";
}

// A histogram's bins of a round width from 0, and the limit where its value stands: 1, 1.5, 2
// and 9 ms in bins of 5 ms (8 ms across, about two bins for four samples), 0 to 10; the limit at
// 5 halfway across the plot (64 to 656).
TEST(ReportCharts, AHistogramBinsItsSamplesAndStandsItsLimitByValue) {
  const QString svg = page::HistogramSvg("h", {"t", "x", "y", "none"}, {1, 1.5, 2, 9}, {5});
  QList<double> heights;
  for (const auto& bar : QRegularExpression("<rect [^>]*height=\"([0-9.]+)\"").globalMatch(svg)) {
    heights << bar.captured(1).toDouble();
  }
  ASSERT_EQ(heights.size(), 2) << qPrintable(svg);
  EXPECT_GT(heights[1], 0);
  EXPECT_DOUBLE_EQ(heights[0], 3 * heights[1]);
  EXPECT_TRUE(svg.contains("<line x1=\"360.0\" y1=\"44.0\" x2=\"360.0\"")) << qPrintable(svg);
  EXPECT_TRUE(svg.contains(">0</text>")) << qPrintable(svg);
  EXPECT_TRUE(svg.contains(">10</text>")) << qPrintable(svg);
}

}  // namespace
}  // namespace kovit::report
