#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <set>
#include <vector>

namespace kovit::production::cli {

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

// As aligned text for a person; as CSV (RFC 4180) for a spreadsheet or a script; as the CSV a
// spreadsheet set to Russian opens as it is (';' between fields, a decimal comma, UTF-8 with a
// byte-order mark, CRLF), its header in the language of the texts installed; as one HTML
// page for a browser, in the language of the texts installed (the .ts files) with the default
// QLocale's numbers and dates.
enum class ReportFormat { kText, kCsv, kExcelCsv, kHtml };
// "text", "csv", "csv-excel", "html".
std::optional<ReportFormat> ReportFormatNamed(const QString& name);

// The report's bytes as they are written out: UTF-8. A CSV holds one table, the report's part
// `only` (its first, the main one, when none is named): a spreadsheet takes one table a file.
// Text and a page hold every part, or `only` when it is named.
QByteArray Printed(const ReportDocument& report, ReportFormat format,
                   std::optional<std::size_t> only = std::nullopt);

// A report's words in the reader's language (context "kovit::report").
QString Tr(const char* text);

}  // namespace kovit::production::cli
