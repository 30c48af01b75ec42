#include "apps/production-test/report_table.h"

#include <algorithm>
#include <cstdio>

namespace kovit::production::cli {

namespace {

QString CsvField(QString field) {
  if (!field.contains(',') && !field.contains('"') && !field.contains('\n') &&
      !field.contains('\r')) {
    return field;
  }
  return '"' + field.replace('"', "\"\"") + '"';
}

}  // namespace

void Print(const ReportTable& table, ReportFormat format) {
  std::vector<QStringList> lines{table.header};
  lines.insert(lines.end(), table.rows.begin(), table.rows.end());
  if (format == ReportFormat::kCsv) {
    for (const QStringList& line : lines) {
      QStringList fields;
      for (const QString& field : line) fields << CsvField(field);
      std::printf("%s\r\n", qPrintable(fields.join(',')));
    }
    return;
  }
  std::vector<qsizetype> widths(table.header.size(), 0);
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
    std::printf("%s\n", qPrintable(text));
  }
}

}  // namespace kovit::production::cli
