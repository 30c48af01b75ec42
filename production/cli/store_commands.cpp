// The line's questions answered from the results store, and stations' records loaded in.
#include <QDate>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "production/cli/command_line.h"
#include "production/record_reader.h"
#include "store/results_store.h"

namespace kovit::production::cli {

namespace {

// Null means that the reason has been printed and `status` holds what the caller must return. On
// success `status` is left as it was.
std::unique_ptr<store::ResultsStore> OpenStore(const CommandLine& line, int& status) {
  // Asks for the value and not isSet(), so a --store given with an empty value is refused as well.
  if (line.parser.value(line.store).isEmpty()) {
    status = Usage("--store is needed");
    return nullptr;
  }
  QString problem;
  auto results = store::ResultsStore::Open(line.parser.value(line.store), &problem);
  if (!results) {
    std::fprintf(stderr, "%s: %s\n", kName, qPrintable(problem));
    status = 2;
  }
  return results;
}

// A day from the command line, or today when none is given.
std::optional<QDate> Day(const CommandLine& line, const QCommandLineOption& option) {
  if (!line.parser.isSet(option)) return QDate::currentDate();
  const QDate day = QDate::fromString(line.parser.value(option), Qt::ISODate);
  // A day that is not in the calendar, such as 2023-02-30, comes out invalid and is refused here
  // instead of being moved to a near one.
  if (!day.isValid()) return std::nullopt;
  return day;
}

}  // namespace

// Everything on the command line is checked before the store is opened, so a typing mistake is
// told without waiting for a database.
int Report(const CommandLine& line) {
  const QString kind = line.parser.value(line.report);
  if (kind != "yield" && kind != "channels" && kind != "history") {
    return Usage("--report takes yield, channels or history, not '" + kind + "'");
  }
  // Read for every kind of report: history does not use the days, yet a malformed one is still
  // refused. With neither option given, both are today and the report covers that one day.
  const auto since = Day(line, line.since);
  const auto until = Day(line, line.until);
  if (!since || !until) return Usage("--since and --until take a day as yyyy-mm-dd");
  if (kind == "history" && !line.parser.isSet(line.serial)) {
    return Usage("--report history needs --serial");
  }
  int status = 0;
  const auto results = OpenStore(line, status);
  if (!results) return status;
  if (kind == "yield") {
    std::printf("%-10s %6s %6s %6s %7s %7s\n", "day", "pass", "fail", "error", "aborted", "yield");
    for (const auto& day : results->Yield(*since, *until)) {
      // Yield() is a fraction, made a percentage here: 0.975 prints as 97.5%.
      std::printf("%-10s %6d %6d %6d %7d %6.1f%%\n", qPrintable(day.day), day.passes, day.fails,
                  day.errors, day.aborted, day.Yield() * 100);
    }
  } else if (kind == "channels") {
    std::printf("%-7s %-14s %6s\n", "channel", "fault", "count");
    for (const auto& row : results->FailuresPerChannel(*since, *until)) {
      std::printf("%-7d %-14s %6d\n", row.channel, qPrintable(row.kind), row.count);
    }
  } else {
    // The whole history of the serial number is asked for, not bounded by --since and --until. No
    // runs found prints nothing and still ends with 0.
    for (const auto& run : results->History(line.parser.value(line.serial))) {
      std::printf("%s  %-7s  alarm %s  relay %s  station %s  %s\n", qPrintable(run.started_local),
                  qPrintable(run.outcome), qPrintable(run.alarm_serial),
                  qPrintable(run.relay_serial), qPrintable(run.station), qPrintable(run.id));
    }
  }
  return 0;
}

// A file that cannot be read, parsed or added is named on stderr and counted, and the loop goes
// on, so one bad record does not keep the others out.
int Import(const CommandLine& line) {
  const QDir folder(line.parser.value(line.import_folder));
  // A missing folder would list no files and end as a successful import of nothing, so it is told
  // apart here.
  if (!folder.exists()) return Usage("no folder " + folder.path());
  int status = 0;
  const auto results = OpenStore(line, status);
  if (!results) return status;
  int added = 0;
  int already = 0;
  int refused = 0;
  // Sorted by name, so messages come in the same order on each import; subfolders are not entered.
  for (const QString& name : folder.entryList({"*.json"}, QDir::Files, QDir::Name)) {
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "%s: refused: %s\n", qPrintable(name), qPrintable(file.errorString()));
      ++refused;
      continue;
    }
    const ReadRecord read = RecordFromJson(file.readAll());
    if (!read.record) {
      std::fprintf(stderr, "%s: refused: %s\n", qPrintable(name), qPrintable(read.problem));
      ++refused;
      continue;
    }
    QString problem;
    switch (results->Add(*read.record, path, &problem)) {
      case store::ResultsStore::Added::kAdded:
        ++added;
        break;
      // Not a failure: the same folder can be imported again after new records have been put in
      // it.
      case store::ResultsStore::Added::kAlreadyThere:
        ++already;
        break;
      case store::ResultsStore::Added::kFailed:
        std::fprintf(stderr, "%s: not added: %s\n", qPrintable(name), qPrintable(problem));
        ++refused;
        break;
    }
  }
  std::printf("%d added, %d already in the store, %d refused\n", added, already, refused);
  // Records already there do not count against the import: 10 added, 2 already there and 0 refused
  // give 0, while a single refusal gives 2.
  return refused == 0 ? 0 : 2;
}

}  // namespace kovit::production::cli
