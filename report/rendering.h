#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "report/tables.h"

// A report's values written out for its reader: apart from the reports, which make values.
namespace kovit::report {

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

}  // namespace kovit::report
