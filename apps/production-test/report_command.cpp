// The line's reports, as the command line asks for them: which report, its options checked
// against the kinds' table, and its tables written out.
#include <QDate>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "apps/production-test/command_line.h"
#include "report/kinds.h"
#include "report/rendering.h"
#include "report/reports.h"
#include "translations/translations.h"

namespace kovit::production::cli {

namespace {

using report::Kind;
using report::Listed;

// A day from the command line, or today when none is given.
std::optional<QDate> Day(const CommandLine& line, const QCommandLineOption& option) {
  if (!line.parser.isSet(option)) return QDate::currentDate();
  const QDate day = QDate::fromString(line.parser.value(option), Qt::ISODate);
  if (!day.isValid()) return std::nullopt;
  return day;
}

int Write(const QByteArray& bytes) {
#ifdef _WIN32
  // Bytes as they are: CR LF stays CR LF, never CR CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (std::fwrite(bytes.constData(), 1, bytes.size(), stdout) != std::size_t(bytes.size()) ||
      std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write the report: %s\n", kName, std::strerror(errno));
    return status::kFailed;
  }
  return status::kDone;
}

// The kinds that take an option, as a mistake names them: "--report yield, channels or
// capability".
QString KindsTaking(bool (*takes)(const Kind&)) {
  std::vector<QString> names;
  for (const Kind& kind : report::Kinds()) {
    if (takes(kind)) names.emplace_back(kind.name);
  }
  return "--report " + Listed(names);
}

}  // namespace

QString TablesInWords() {
  QStringList kinds;
  for (const Kind& kind : report::Kinds()) {
    if (kind.tables.size() < 2) continue;
    std::vector<QString> names;
    for (const Kind::Table& table : kind.tables) {
      names.push_back(
          QString("%1 (%2%3)").arg(table.name, table.what, names.empty() ? ", the default" : ""));
    }
    kinds << QString("--report %1: %2").arg(kind.name, Listed(names));
  }
  return "One table of the report, by name. " + kinds.join("; ") +
         ". A CSV holds one table, the report's first unless this names another; text and html "
         "hold them all unless it does.";
}

int Report(const CommandLine& line) {
  const QString name = line.parser.value(line.report);
  const Kind* kind = report::KindNamed(name);
  if (!kind) {
    std::vector<QString> kinds;
    for (const Kind& k : report::Kinds()) kinds.emplace_back(k.name);
    return Usage("--report takes " + Listed(kinds) + ", not '" + name + "'");
  }
  if (line.parser.isSet(line.all) && !kind->all) {
    return Usage("--all goes with " + KindsTaking([](const Kind& k) { return k.all; }));
  }
  std::optional<std::size_t> table;
  if (line.parser.isSet(line.table)) {
    const QString wanted = line.parser.value(line.table);
    const auto named = std::find_if(kind->tables.begin(), kind->tables.end(),
                                    [&wanted](const Kind::Table& t) { return wanted == t.name; });
    if (named == kind->tables.end()) {
      std::vector<QString> names;
      for (const Kind::Table& t : kind->tables) names.emplace_back(t.name);
      return Usage(
          QString("--table takes %1 with --report %2, not '%3'").arg(Listed(names), name, wanted));
    }
    table = static_cast<std::size_t>(named - kind->tables.begin());
  }
  const auto by = store::YieldByNamed(line.parser.value(line.by));
  if (!by) {
    return Usage("--by takes station, jig, lot, revision or operator, not '" +
                 line.parser.value(line.by) + "'");
  }
  const bool by_given = line.parser.isSet(line.by);
  if (by_given && kind->by.empty()) {
    return Usage("--by goes with " + KindsTaking([](const Kind& k) { return !k.by.empty(); }));
  }
  if (by_given && std::find(kind->by.begin(), kind->by.end(), *by) == kind->by.end()) {
    std::vector<QString> names;
    for (const store::YieldBy b : kind->by) names.emplace_back(store::Name(b));
    return Usage(QString("--by takes %1 with --report %2, not '%3'")
                     .arg(Listed(names), name, line.parser.value(line.by)));
  }
  const auto format = report::ReportFormatNamed(line.parser.value(line.format));
  if (!format) {
    return Usage("--format takes text, csv, csv-excel or html, not '" +
                 line.parser.value(line.format) + "'");
  }
  const auto since = Day(line, line.since);
  const auto until = Day(line, line.until);
  if (!since || !until) return Usage("--since and --until take a day as yyyy-mm-dd");
  if (*since > *until) {
    // Left to the store, no day lies between them and the report would come out empty.
    const auto shown = [&line](const QCommandLineOption& option, const QDate& day) {
      return day.toString(Qt::ISODate) + (line.parser.isSet(option) ? "" : " (today)");
    };
    return Usage(QString("--since %1 is after --until %2")
                     .arg(shown(line.since, *since), shown(line.until, *until)));
  }
  if (kind->serial && !line.parser.isSet(line.serial)) {
    return Usage("--report " + name + " needs --serial");
  }
  if (!line.parser.isSet(line.store)) return Usage("--store is needed");
  if (*format == report::ReportFormat::kHtml || *format == report::ReportFormat::kExcelCsv) {
    // A page for a person: in the system's language and numbers, as the printed page is; a
    // spreadsheet's header in the system's language.
    QLocale::setDefault(QLocale::system());
    translations::Install();
  }
  // A report reads: a store that is not there is a mistake, never made here empty.
  const auto results = OpenStore(line, store::ForReading);
  if (!results) return StoreFailed(results.error());
  report::Request request{*since, *until, by_given ? by : std::nullopt,
                          line.parser.value(line.serial),
                          // The rule breaks are every rule broken, of the product's series too.
                          line.parser.isSet(line.all) || line.parser.value(line.table) == "breaks",
                          *format == report::ReportFormat::kHtml};
  const auto made = kind->make(**results, request);
  if (!made && made.error().code == report::kNoSuchUnit) {
    std::fprintf(stderr, "%s: %s\n", kName, qPrintable(made.error().text));
    return status::kNothingFound;
  }
  if (!made) return StoreFailed(made.error());
  return Write(report::Printed(*made, *format, table));
}

}  // namespace kovit::production::cli
