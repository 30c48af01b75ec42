#include "page/html_page.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "page/drawings.h"
#include "page/markup.h"
#include "page/text_width.h"

namespace kovit::page {

namespace {

// A cell's padding and border across, in the table's em (3 px a side and a 1 px border at
// 0.9 of a 16 px face).
constexpr double kCellFrameEm = 0.95;
// A column that names a row is as wide as its widest text, within these: a long station's
// name wraps rather than take the screen's width; on a phone's narrower still, so that the
// figures beside the names have room.
constexpr double kNarrowestKeyEm = 2.5;
constexpr double kWidestKeyEm = 11;
constexpr double kWidestKeyOnAPhoneEm = 6;
constexpr int kPhoneWidthPx = 600;

// Counts, shares and dashes are aligned right, as a column of numbers reads.
bool Numeric(const QString& cell) {
  // Takes "1 234", "12,5 %", "+3" and a lone dash, but not "12 ms", "R-77" or an empty cell. A
  // serial number of digits alone counts as a number too.
  static const QRegularExpression number(QStringLiteral("^[-+]?[0-9][0-9 .,\u00a0]*( ?%)?$|^—$"));
  return number.match(cell).hasMatch();
}

QString Em(double em) {
  return QString::number(em, 'f', 2) + "em";
}

// Each column that names a row: its width, and where it stays as the rest scrolls past, from
// the table's left edge. Widths are the program's own estimate (erring wide, a bold heading a
// tenth wider) and hold, for the cells break their words to them.
struct KeyColumn {
  double left_em;
  double width_em;
};
std::vector<KeyColumn> KeyColumns(const HtmlSection& section, double widest_em) {
  std::vector<KeyColumn> keys;
  double left = 0;
  for (int k = 0; k < section.key_columns && k < section.header.size(); ++k) {
    double widest = EstimatedWidth(section.header[k]) * 1.1;
    for (const QStringList& row : section.rows) {
      if (k < row.size()) widest = std::max(widest, EstimatedWidth(row[k]));
    }
    const double width =
        std::ceil((std::clamp(widest, kNarrowestKeyEm, widest_em) + kCellFrameEm) * 10) / 10;
    keys.push_back({left, width});
    left += width;
  }
  return keys;
}

QString Style(const std::vector<HtmlSection>& sections) {
  QString style =
      QString(
          "body{font-family:'DejaVu Sans','Liberation Sans',Arial,sans-serif;color:%1;"
          "margin:0 auto;max-width:1400px;padding:12px;line-height:1.35}"
          "h1{font-size:1.4em;margin:.2em 0}h2{font-size:1.15em;margin:1.4em 0 .4em}"
          "h1,h2,p{overflow-wrap:anywhere}p.subtitle{color:#555;margin:0 0 1em}"
          "figure{margin:0 0 12px}"
          // A chart at its own size, its type as large as it was drawn; narrower screens
          // scroll it.
          ".plot{overflow-x:auto;max-width:100%}"
          "svg.chart{display:block;max-width:none}"
          ".legend{margin:4px 0 0;font-size:.9em}ol.legend{padding-left:2.2em}"
          "ul.legend{padding:0;list-style:none}ul.legend li{display:inline-block;"
          "margin-right:1.5em}.legend li{overflow-wrap:anywhere}"
          ".scroll{overflow-x:auto;max-width:100%}"
          "table{border-collapse:separate;border-spacing:0;font-size:.9em;"
          "border-top:1px solid %2;border-left:1px solid %2}"
          "th,td{border-right:1px solid %2;border-bottom:1px solid %2;padding:3px 6px;"
          "white-space:nowrap;text-align:left;vertical-align:top;background:#fff}"
          "thead th{white-space:normal;background:#f2f2f2}tbody th{font-weight:normal}"
          "td.n{text-align:right;font-variant-numeric:tabular-nums}"
          // The columns that name a row stay while the rest scroll under them.
          ".key{position:sticky;z-index:1;box-sizing:border-box;white-space:normal;"
          "overflow-wrap:anywhere}"
          ".key.last{border-right:2px solid %1}"
          "@media print{body{max-width:none;padding:0;font-size:10pt}"
          ".scroll,.plot{overflow:visible}th,td{white-space:normal}.key{position:static}"
          "figure,tr{break-inside:avoid}svg.chart{max-width:100%;height:auto}}"
          "@page{margin:15mm}")
          .arg(ChartInkColour().name(), ChartGridColour().name());
  const auto keys = [&sections](double widest_em) {
    QString rules;
    for (std::size_t s = 0; s < sections.size(); ++s) {
      const std::vector<KeyColumn> keys = KeyColumns(sections[s], widest_em);
      for (std::size_t k = 0; k < keys.size(); ++k) {
        rules += QString("#table-%1 .k%2{left:%3;width:%4;min-width:%4;max-width:%4}")
                     .arg(s + 1)
                     .arg(k)
                     .arg(Em(keys[k].left_em), Em(keys[k].width_em));
      }
    }
    return rules;
  };
  return style + keys(kWidestKeyEm) +
         QString("@media (max-width:%1px){%2}").arg(kPhoneWidthPx).arg(keys(kWidestKeyOnAPhoneEm));
}

QString Row(const QStringList& cells, bool head, int key_columns) {
  QString row = "<tr>";
  for (int i = 0; i < cells.size(); ++i) {
    const bool key = i < key_columns;
    const char* tag = head || key ? "th" : "td";
    QStringList classes;
    if (key) classes << "key" << QString("k%1").arg(i);
    if (key && i + 1 == key_columns) classes << "last";
    if (!head && !key && Numeric(cells[i])) classes << "n";
    const QString scope = key && !head ? " scope=\"row\"" : "";
    const QString attributes =
        classes.isEmpty() ? scope : scope + " class=\"" + classes.join(' ') + "\"";
    row += QString("<%1%2>%3</%1>").arg(tag, attributes, Escaped(cells[i]));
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
                     .arg(Escaped(language), Escaped(title), Style(sections), Escaped(subtitle));
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const HtmlSection& section = sections[s];
    html += "<section>\n";
    // A report of one part needs no heading beside its own: an empty one reads as a gap.
    if (!section.title.isEmpty()) html += "<h2>" + Escaped(section.title) + "</h2>\n";
    if (!section.note.isEmpty()) html += "<p>" + Escaped(section.note) + "</p>\n";
    for (const QString& chart : section.charts) html += "<figure>" + chart + "</figure>\n";
    if (!section.header.isEmpty()) {
      html += QString("<div class=\"scroll\"><table id=\"table-%1\">\n<thead>").arg(s + 1) +
              Row(section.header, true, section.key_columns) + "</thead>\n<tbody>\n";
      for (const QStringList& row : section.rows) {
        html += Row(row, false, section.key_columns);
      }
      html += "</tbody>\n</table></div>\n";
    }
    html += "</section>\n";
  }
  return html + "</body>\n</html>\n";
}

}  // namespace kovit::page
