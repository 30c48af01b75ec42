#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kovit::page {

// A report as one HTML file that any browser opens with nothing else: no script, no link
// out, its style inline and its charts inline SVG (page/svg_chart.h). It reads on a phone
// (the charts scale, a wide table scrolls in its own box) and prints (@media print).

// A part of the report: its heading, a line said under it, its charts (each one <svg>), and
// its table, numbers aligned right.
struct HtmlSection {
  QString title;
  QString note;
  std::vector<QString> charts;
  QStringList header;
  std::vector<QStringList> rows;
};

// The whole page in `language` (an HTML language tag, "en", "ru"); every text escaped but
// the charts, which are markup already.
QString HtmlPage(const QString& title, const QString& subtitle, const QString& language,
                 const std::vector<HtmlSection>& sections);

}  // namespace kovit::page
