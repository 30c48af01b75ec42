/*
 * Builds a report as one string of HTML, from the head with its inline style through each section
 * to the closing tags. Within a section the heading, note, charts and table follow in that order,
 * and Row writes both the header and the body cells. Titles, notes and cells pass through Escaped
 * on their way in. Each template is filled by a single arg() call with several values, so a text
 * holding a percent sign and a digit is not mistaken for a marker.
 */
#include "page/html_page.h"

#include <QRegularExpression>

#include "page/drawings.h"
#include "page/markup.h"

namespace kovit::page {

namespace {

// Counts, shares and dashes are aligned right, as a column of numbers reads.
bool Numeric(const QString& cell) {
  // Takes "1 234", "12,5 %", "+3" and a lone dash, but not "12 ms", "R-77" or an empty cell. A
  // serial number of digits alone counts as a number too.
  static const QRegularExpression number(QStringLiteral("^[-+]?[0-9][0-9 .,\u00a0]*( ?%)?$|^—$"));
  return number.match(cell).hasMatch();
}

// The CSS percent signs survive arg() because no digit follows them. On screen cells do not wrap
// and a wide table scrolls; paper cannot scroll, so the print rules let cells wrap.
QString Style() {
  return QString(
             "body{font-family:'DejaVu Sans','Liberation Sans',Arial,sans-serif;color:%1;"
             "margin:0 auto;max-width:1100px;padding:12px;line-height:1.35}"
             "h1{font-size:1.4em;margin:.2em 0}h2{font-size:1.15em;margin:1.4em 0 .4em}"
             "h1,h2,p{overflow-wrap:anywhere}p.subtitle{color:#555;margin:0 0 1em}"
             "figure{margin:0 0 12px}"
             "svg.chart{display:block;width:100%;max-width:760px;height:auto}"
             ".scroll{overflow-x:auto;max-width:100%}"
             "table{border-collapse:collapse;font-size:.9em}"
             "th,td{border:1px solid %2;padding:3px 6px;white-space:nowrap;text-align:left;"
             "vertical-align:top}"
             "th{background:#f2f2f2}td.n{text-align:right;font-variant-numeric:tabular-nums}"
             "@media print{body{max-width:none;padding:0;font-size:10pt}"
             ".scroll{overflow:visible}th,td{white-space:normal}"
             "figure,tr{break-inside:avoid}svg.chart{max-width:17cm}}"
             "@page{margin:15mm}")
      .arg(ChartInkColour().name(), ChartGridColour().name());
}

QString Row(const QStringList& cells, const char* tag) {
  QString row = "<tr>";
  for (const QString& cell : cells) {
    // Header cells are left out of the test and stay left-aligned even when they look like
    // numbers.
    const bool number = QString(tag) == "td" && Numeric(cell);
    row += QString("<%1%2>%3</%1>").arg(tag, number ? " class=\"n\"" : "", Escaped(cell));
  }
  return row + "</tr>\n";
}

}  // namespace

QString HtmlPage(const QString& title, const QString& subtitle, const QString& language,
                 const std::vector<HtmlSection>& sections) {
  QString html = QString(
                     "<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                     "<title>%2</title>\n<style>%3</style>\n</head>\n<body>\n"
                     "<h1>%2</h1>\n<p class=\"subtitle\">%4</p>\n")
                     .arg(Escaped(language), Escaped(title), Style(), Escaped(subtitle));
  for (const HtmlSection& section : sections) {
    html += "<section>\n";
    // A report of one part needs no heading beside its own: an empty one reads as a gap.
    if (!section.title.isEmpty()) html += "<h2>" + Escaped(section.title) + "</h2>\n";
    if (!section.note.isEmpty()) html += "<p>" + Escaped(section.note) + "</p>\n";
    for (const QString& chart : section.charts) html += "<figure>" + chart + "</figure>\n";
    // The header decides whether there is a table: with an empty one, the rows are not written
    // either.
    if (!section.header.isEmpty()) {
      html += "<div class=\"scroll\"><table>\n<thead>" + Row(section.header, "th") +
              "</thead>\n<tbody>\n";
      for (const QStringList& row : section.rows) html += Row(row, "td");
      html += "</tbody>\n</table></div>\n";
    }
    html += "</section>\n";
  }
  return html + "</body>\n</html>\n";
}

}  // namespace kovit::page
