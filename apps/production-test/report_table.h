#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kovit::production::cli {

// A report's rows, printed as aligned text for a person or as CSV (RFC 4180) for a
// spreadsheet or a script.
struct ReportTable {
  QStringList header;
  std::vector<QStringList> rows;
};
enum class ReportFormat { kText, kCsv };
void Print(const ReportTable& table, ReportFormat format);

}  // namespace kovit::production::cli
