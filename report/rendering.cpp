#include "report/rendering.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <algorithm>

#include "page/html_page.h"

namespace kovit::report {

namespace {

QString CsvField(QString field, QChar separator) {
  if (!field.contains(separator) && !field.contains('"') && !field.contains('\n') &&
      !field.contains('\r')) {
    return field;
  }
  return '"' + field.replace('"', "\"\"") + '"';
}

// A share's cell as a percentage with `point`: "94.4 %", "—" for none.
QString Percent(const QString& cell, QChar point) {
  bool ok = false;
  const double share = cell.toDouble(&ok);
  if (!ok) return cell.isEmpty() ? QString("—") : cell;
  return QString::number(share * 100, 'f', 1).replace('.', point) + " %";
}

// A row as a person reads it: its shares as percentages, the decimal point `point` in its
// columns of numbers.
QStringList ForAPerson(const ReportTable& table, const QStringList& row, QChar point) {
  QStringList out = row;
  for (qsizetype column = 0; column < out.size(); ++column) {
    if (table.shares.count(column)) {
      out[column] = Percent(out[column], point);
    } else if (table.numbers.count(column) && point != '.') {
      out[column].replace('.', point);
    }
  }
  return out;
}

// A row for a spreadsheet: as it is, but with `point` for the decimal point in its columns of
// numbers and shares.
QStringList ForASpreadsheet(const ReportTable& table, const QStringList& row, QChar point) {
  if (point == '.') return row;
  QStringList out = row;
  for (qsizetype column = 0; column < out.size(); ++column) {
    if (table.numbers.count(column) || table.shares.count(column)) out[column].replace('.', point);
  }
  return out;
}

// One table: a header line and a line a row, nothing else, as a spreadsheet opens a file.
QString Csv(const ReportTable& part, QChar separator, QChar point, bool header_in_words) {
  std::vector<QStringList> lines{part.header};
  if (header_in_words) {
    for (QString& name : lines.front()) name = Tr(qPrintable(name));
  }
  for (const QStringList& row : part.rows) lines.push_back(ForASpreadsheet(part, row, point));
  QString out;
  for (const QStringList& line : lines) {
    QStringList fields;
    for (const QString& field : line) fields << CsvField(field, separator);
    out += fields.join(separator) + "\r\n";
  }
  return out;
}

QString Text(const std::vector<const ReportTable*>& parts) {
  QString out;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const ReportTable& part = *parts[p];
    if (p > 0) out += "\n";
    if (parts.size() > 1) out += part.title + "\n";
    std::vector<QStringList> lines{part.header};
    for (const QStringList& row : part.rows) lines.push_back(ForAPerson(part, row, '.'));
    std::vector<qsizetype> widths(part.header.size(), 0);
    for (const QStringList& line : lines) {
      for (qsizetype i = 0; i < line.size() && i < qsizetype(widths.size()); ++i) {
        widths[i] = std::max(widths[i], line[i].size());
      }
    }
    for (const QStringList& line : lines) {
      QString text;
      for (qsizetype i = 0; i < line.size(); ++i) {
        const bool last = i + 1 == line.size();
        text += last ? line[i] : line[i].leftJustified(widths[i]) + "  ";
      }
      out += text + "\n";
    }
  }
  return out;
}

// The columns in a page's order: the keys, the figures read first, the rest.
std::vector<qsizetype> PageOrder(const ReportTable& table) {
  std::vector<qsizetype> order;
  for (const QStringList* names : {&table.key, &table.first}) {
    for (const QString& name : *names) {
      const qsizetype at = table.header.indexOf(name);
      if (at >= 0 && std::find(order.begin(), order.end(), at) == order.end()) order.push_back(at);
    }
  }
  for (qsizetype column = 0; column < table.header.size(); ++column) {
    if (std::find(order.begin(), order.end(), column) == order.end()) order.push_back(column);
  }
  return order;
}

QStringList InOrder(const QStringList& cells, const std::vector<qsizetype>& order) {
  QStringList out;
  for (const qsizetype column : order) out << (column < cells.size() ? cells[column] : QString());
  return out;
}

QString Html(const ReportDocument& report, const std::vector<const ReportTable*>& parts) {
  const QChar point = QLocale().decimalPoint().front();
  std::vector<page::HtmlSection> sections;
  for (const ReportTable* part : parts) {
    page::HtmlSection section{
        Tr(qPrintable(part->title)), Tr(qPrintable(part->note)), part->charts, {}, {}};
    const std::vector<qsizetype> order = PageOrder(*part);
    const QStringList& header =
        part->header_in_words.isEmpty() ? part->header : part->header_in_words;
    for (const QString& name : InOrder(header, order)) section.header << Tr(qPrintable(name));
    const bool in_words = part->rows_in_words.size() == part->rows.size();
    for (const QStringList& row : in_words ? part->rows_in_words : part->rows) {
      section.rows.push_back(InOrder(ForAPerson(*part, row, point), order));
    }
    section.key_columns = static_cast<int>(
        std::count_if(part->key.begin(), part->key.end(),
                      [part](const QString& name) { return part->header.contains(name); }));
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

QByteArray Printed(const ReportDocument& report, ReportFormat format,
                   std::optional<std::size_t> only) {
  std::vector<const ReportTable*> parts;
  for (std::size_t p = 0; p < report.parts.size(); ++p) {
    if (!only || *only == p) parts.push_back(&report.parts[p]);
  }
  const std::size_t one = only.value_or(0);
  switch (format) {
    // As the console and the programs before took them: in the system's code.
    case ReportFormat::kText:
      return Text(parts).toLocal8Bit();
    case ReportFormat::kCsv:
      if (one >= report.parts.size()) return {};
      return Csv(report.parts[one], ',', '.', false).toLocal8Bit();
    case ReportFormat::kExcelCsv:
      if (one >= report.parts.size()) return "\xEF\xBB\xBF";
      // The byte-order mark is what tells the spreadsheet the file is UTF-8.
      return "\xEF\xBB\xBF" + Csv(report.parts[one], ';', ',', true).toUtf8();
    case ReportFormat::kHtml:
      return Html(report, parts).toUtf8();
  }
  return {};
}

}  // namespace kovit::report
