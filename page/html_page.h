#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kovit::page {

// A report as one HTML file that any browser opens with nothing else: no script, no link
// out, its style inline and its charts inline SVG (page/svg_chart.h). It reads at a desktop's
// width and a phone's: a chart is drawn at its own size and scrolls in its box where the
// screen is narrower (never scaled down to unreadable type), and a wide table scrolls in its
// own box with the columns that name a row staying in view. It prints (@media print).

// A part of the report: its heading, a line said under it, its charts (each the markup of
// page/svg_chart.h), and its table, numbers aligned right, its first `key_columns` the ones
// that name a row.
struct HtmlSection {
  QString title;
  QString note;
  std::vector<QString> charts;
  QStringList header;
  std::vector<QStringList> rows;
  int key_columns = 0;
};

// The whole page in `language` (an HTML language tag, "en", "ru"); every text escaped but
// the charts, which are markup already.
QString HtmlPage(const QString& title, const QString& subtitle, const QString& language,
                 const std::vector<HtmlSection>& sections);

}  // namespace kovit::page
