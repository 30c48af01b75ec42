#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <set>
#include <vector>

namespace kovit::report {

// A part of a report: its rows, with the English words of the program's output.
struct ReportTable {
  QString title;  // named above the part when a report has several
  QString note;   // what the part counts, said on a page under its title
  QStringList header;
  std::vector<QStringList> rows;
  // The columns that hold numbers ("12", "50.0 %"): their decimal point becomes the reader's
  // where one wants a comma.
  std::set<qsizetype> numbers;
  std::vector<QString> charts;  // inline SVG, drawn on a page alone
  // The rows as a page says them, in the reader's language where a cell names something (a
  // fault's kind, a rule, a side, whose runs, a mark) and in its form of dates (DayInWords,
  // TimeInWords): a row each beside `rows`, or none, and a page says `rows` as they are. Text
  // and CSV keep `rows`' names and ISO dates, for a script.
  std::vector<QStringList> rows_in_words = {};
  // The columns that hold a share of a whole, as ShareCell writes it: a CSV keeps the fraction
  // a spreadsheet reckons with, text and a page say it as a percentage ("94.4 %", "—" for
  // none). Numbers too: their point becomes the reader's.
  std::set<qsizetype> shares = {};
  // The header as a page says it, where it differs from the CSV's (a page's times are the
  // reader's, not UTC); none: `header`.
  QStringList header_in_words = {};
  // On a page, by their names in `header`: the columns that name a row, first, staying in view
  // while the rest of a table wider than the screen scroll under them; then the figures a
  // reader looks for first; then the rest in their order. Text and CSV keep `header`'s order.
  QStringList key = {};
  QStringList first = {};
};

// The columns `from` up to `to`, for a table's numbers.
std::set<qsizetype> ColumnsFrom(qsizetype from, qsizetype to);

// A share's cell: the fraction to six places without the zeros after it ("0.944444", "1"),
// empty for none (a day that first tested no unit).
QString ShareCell(std::optional<double> share);

// A day (yyyy-mm-dd) and a time (ISO 8601, UTC or with its offset) as a page says them: the
// reader's locale's short form, a time in the reader's own zone, one form for every date on
// the page. What is not a date stays as it is.
QString DayInWords(const QString& iso_day);
QString TimeInWords(const QString& iso_time);

struct ReportDocument {
  QString title;
  QString subtitle;
  std::vector<ReportTable> parts;
};

// A report's words in the reader's language (context "kovit::report").
QString Tr(const char* text);

}  // namespace kovit::report
