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
  // fault's kind, a rule, a side, whose runs, a mark): a row each beside `rows`, or none, and a
  // page says `rows` as they are. Text and CSV keep `rows`' names, for a script.
  std::vector<QStringList> rows_in_words = {};
};

struct ReportDocument {
  QString title;
  QString subtitle;
  std::vector<ReportTable> parts;
};

// As aligned text for a person; as CSV (RFC 4180) for a spreadsheet or a script; as the CSV a
// spreadsheet set to Russian opens as it is (';' between fields, a decimal comma, UTF-8 with a
// byte-order mark, CRLF); as one HTML page for a browser, in the language of the texts
// installed (the .ts files) with the default QLocale's numbers.
enum class ReportFormat { kText, kCsv, kExcelCsv, kHtml };
// "text", "csv", "csv-excel", "html".
std::optional<ReportFormat> ReportFormatNamed(const QString& name);

// The report's bytes as they are written out: UTF-8.
QByteArray Printed(const ReportDocument& report, ReportFormat format);

// A report's words in the reader's language (context "kovit::report").
QString Tr(const char* text);

}  // namespace kovit::production::cli
