/*
 * Turns a ReportDocument into bytes in one of four formats. Printed() picks the writer and the
 * encoding; the text and CSV writers put out each part's plain rows, while the HTML writer
 * translates the part's words and can show its rows_in_words instead. Cells arrive with '.' as the
 * decimal point, and WithPoint() changes it just in the columns a part lists as numbers.
 */
#include "apps/production-test/report_table.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>

#include "page/html_page.h"

namespace kovit::production::cli {

namespace {

// Quotes only where needed, against the separator in use: "50,0 %" stays bare between semicolons
// but would be quoted between commas.
QString CsvField(QString field, QChar separator) {
  if (!field.contains(separator) && !field.contains('"') && !field.contains('\n') &&
      !field.contains('\r')) {
    return field;
  }
  return '"' + field.replace('"', "\"\"") + '"';
}

// The parts' rows with `point` for the decimal point in their columns of numbers.
QStringList WithPoint(const ReportTable& table, const QStringList& row, QChar point) {
  if (point == '.') return row;
  QStringList out = row;
  // Each '.' in a listed column is replaced, so columns of names or dates must stay out of
  // `numbers`.
  for (const qsizetype column : table.numbers) {
    if (column < out.size()) out[column].replace('.', point);
  }
  return out;
}

QString Csv(const ReportDocument& report, QChar separator, QChar point) {
  QString out;
  for (std::size_t p = 0; p < report.parts.size(); ++p) {
    const ReportTable& part = report.parts[p];
    if (p > 0) out += "\r\n";
    // A lone part goes without its title, so its header is the first line a script reads.
    if (report.parts.size() > 1) out += CsvField(part.title, separator) + "\r\n";
    std::vector<QStringList> lines{part.header};
    for (const QStringList& row : part.rows) lines.push_back(WithPoint(part, row, point));
    for (const QStringList& line : lines) {
      QStringList fields;
      for (const QString& field : line) fields << CsvField(field, separator);
      out += fields.join(separator) + "\r\n";
    }
  }
  return out;
}

QString Text(const ReportDocument& report) {
  QString out;
  for (std::size_t p = 0; p < report.parts.size(); ++p) {
    const ReportTable& part = report.parts[p];
    if (p > 0) out += "\n";
    if (report.parts.size() > 1) out += part.title + "\n";
    std::vector<QStringList> lines{part.header};
    lines.insert(lines.end(), part.rows.begin(), part.rows.end());
    // Widths count characters, header included: "day" above a cell of ten characters makes a
    // column of 10, then two blanks.
    std::vector<qsizetype> widths(part.header.size(), 0);
    for (const QStringList& line : lines) {
      for (qsizetype i = 0; i < line.size() && i < qsizetype(widths.size()); ++i) {
        widths[i] = std::max(widths[i], line[i].size());
      }
    }
    for (const QStringList& line : lines) {
      QString text;
      for (qsizetype i = 0; i < line.size(); ++i) {
        // The last cell is left unpadded, so lines carry no trailing padding.
        const bool last = i + 1 == line.size();
        text += last ? line[i] : line[i].leftJustified(widths[i]) + "  ";
      }
      out += text + "\n";
    }
  }
  return out;
}

QString Html(const ReportDocument& report) {
  const QChar point = QLocale().decimalPoint().front();
  std::vector<page::HtmlSection> sections;
  for (const ReportTable& part : report.parts) {
    // The part's words are translated here, whereas the report's own title and subtitle are passed
    // on as they come.
    page::HtmlSection section{
        Tr(qPrintable(part.title)), Tr(qPrintable(part.note)), part.charts, {}, {}};
    for (const QString& name : part.header) section.header << Tr(qPrintable(name));
    // The worded rows count only as a full set; with fewer or more of them than `rows`, the plain
    // ones are shown.
    const bool in_words = part.rows_in_words.size() == part.rows.size();
    for (const QStringList& row : in_words ? part.rows_in_words : part.rows) {
      section.rows.push_back(WithPoint(part, row, point));
    }
    sections.push_back(std::move(section));
  }
  // The language the texts came out in: "ru" where the Russian ones are installed.
  return page::HtmlPage(report.title, report.subtitle, Tr("en"), sections);
}

}  // namespace

std::optional<ReportFormat> ReportFormatNamed(const QString& name) {
  if (name == "text") return ReportFormat::kText;
  if (name == "csv") return ReportFormat::kCsv;
  if (name == "csv-excel") return ReportFormat::kExcelCsv;
  if (name == "html") return ReportFormat::kHtml;
  return std::nullopt;
}

QByteArray Printed(const ReportDocument& report, ReportFormat format) {
  switch (format) {
    // As the console and the programs before took them: in the system's code.
    case ReportFormat::kText:
      return Text(report).toLocal8Bit();
    case ReportFormat::kCsv:
      return Csv(report, ',', '.').toLocal8Bit();
    case ReportFormat::kExcelCsv:
      // The byte-order mark is what tells the spreadsheet the file is UTF-8.
      return "\xEF\xBB\xBF" + Csv(report, ';', ',').toUtf8();
    case ReportFormat::kHtml:
      return Html(report).toUtf8();
  }
  return {};
}

QString Tr(const char* text) {
  if (*text == 0) return {};
  return QCoreApplication::translate("kovit::report", text);
}

}  // namespace kovit::production::cli
