// The line's questions answered from the results store, and stations' records loaded in.
#include <QDate>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "apps/production-test/command_line.h"
#include "finish/record_files.h"
#include "record/record_reader.h"
#include "store/results_store.h"

namespace kovit::production::cli {

namespace {

using store::ResultsStore;

Expected<std::unique_ptr<ResultsStore>> OpenStore(const CommandLine& line,
                                                  ResultsStore::Mode mode) {
  if (line.parser.value(line.store).isEmpty()) return Error{"--store is needed"};
  return ResultsStore::Open(line.parser.value(line.store), mode);
}

int StoreFailed(const Error& error) {
  std::fprintf(stderr, "%s: %s\n", kName, qPrintable(error.text));
  return 2;
}

// A day from the command line, or today when none is given.
std::optional<QDate> Day(const CommandLine& line, const QCommandLineOption& option) {
  if (!line.parser.isSet(option)) return QDate::currentDate();
  const QDate day = QDate::fromString(line.parser.value(option), Qt::ISODate);
  if (!day.isValid()) return std::nullopt;
  return day;
}

template <class Rows, class Print>
int PrintRows(const Expected<Rows>& rows, Print print) {
  if (!rows) return StoreFailed(rows.error());
  for (const auto& row : *rows) print(row);
  return 0;
}

}  // namespace

int Report(const CommandLine& line) {
  const QString kind = line.parser.value(line.report);
  if (kind != "yield" && kind != "channels" && kind != "history") {
    return Usage("--report takes yield, channels or history, not '" + kind + "'");
  }
  const auto since = Day(line, line.since);
  const auto until = Day(line, line.until);
  if (!since || !until) return Usage("--since and --until take a day as yyyy-mm-dd");
  if (kind == "history" && !line.parser.isSet(line.serial)) {
    return Usage("--report history needs --serial");
  }
  if (!line.parser.isSet(line.store)) return Usage("--store is needed");
  // A report reads: a store that is not there is a mistake, never made here empty.
  const auto results = OpenStore(line, ResultsStore::Mode::kExisting);
  if (!results) return StoreFailed(results.error());
  ResultsStore& store = **results;
  if (kind == "yield") {
    const auto days = store.Yield(*since, *until);
    if (!days) return StoreFailed(days.error());
    std::printf("%-10s %6s %6s %6s %7s %7s\n", "day", "pass", "fail", "error", "aborted", "yield");
    return PrintRows(days, [](const store::DayYield& day) {
      std::printf("%-10s %6d %6d %6d %7d %6.1f%%\n", qPrintable(day.day), day.passes, day.fails,
                  day.errors, day.aborted, day.Yield() * 100);
    });
  }
  if (kind == "channels") {
    const auto rows = store.FailuresPerChannel(*since, *until);
    if (!rows) return StoreFailed(rows.error());
    std::printf("%-7s %-14s %6s\n", "channel", "fault", "count");
    return PrintRows(rows, [](const store::ChannelFailures& row) {
      std::printf("%-7d %-14s %6d\n", row.channel, qPrintable(row.kind), row.count);
    });
  }
  return PrintRows(store.History(line.parser.value(line.serial)), [](const store::RunSummary& run) {
    std::printf("%s  %-7s  alarm %s  relay %s  station %s  %s\n", qPrintable(run.started_local),
                qPrintable(run.outcome), qPrintable(run.alarm_serial), qPrintable(run.relay_serial),
                qPrintable(run.station), qPrintable(run.id));
  });
}

int Import(const CommandLine& line) {
  const QDir folder(line.parser.value(line.import_folder));
  if (!folder.exists()) return Usage("no folder " + finish::Shown(folder.path()));
  if (!line.parser.isSet(line.store)) return Usage("--store is needed");
  const auto results = OpenStore(line, ResultsStore::Mode::kCreate);
  if (!results) return StoreFailed(results.error());
  ResultsStore& store = **results;
  int added = 0;
  int already = 0;
  int refused = 0;
  // Records go in by the batch, each batch in one transaction: a record that the store will
  // not take is found again one by one, so that the rest still go in.
  constexpr std::size_t kBatch = 200;
  std::vector<ResultsStore::RecordAt> batch;
  const auto count = [&](const std::vector<ResultsStore::Added>& outcomes) {
    for (const auto outcome : outcomes) {
      ++(outcome == ResultsStore::Added::kAdded ? added : already);
    }
  };
  // False when the server is gone: the import ends there, and a re-run finishes it.
  const auto flush = [&]() -> bool {
    if (batch.empty()) return true;
    const auto all = store.AddAll(batch);
    if (all) {
      count(*all);
    } else {
      for (const ResultsStore::RecordAt& run : batch) {
        const auto one = store.Add(run.record, run.path);
        if (one) {
          count({*one});
          continue;
        }
        if (!store.Reachable()) return false;
        std::fprintf(stderr, "%s: not added: %s\n", qPrintable(QDir(run.path).dirName()),
                     qPrintable(one.error().text));
        ++refused;
      }
    }
    batch.clear();
    return true;
  };
  // Every record, those whose names begin with a dot too.
  for (const QString& name : folder.entryList({"*.json"}, QDir::Files | QDir::Hidden, QDir::Name)) {
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "%s: refused: %s\n", qPrintable(name), qPrintable(file.errorString()));
      ++refused;
      continue;
    }
    auto read = RecordFromJson(file.readAll());
    if (!read) {
      std::fprintf(stderr, "%s: refused: %s\n", qPrintable(name), qPrintable(read.error().text));
      ++refused;
      continue;
    }
    batch.push_back({std::move(*read), path});
    if (batch.size() >= kBatch && !flush()) break;
  }
  if (!flush() || !store.Reachable()) {
    std::fprintf(stderr,
                 "%s: the store %s stopped answering; %d added before it did. Run the import "
                 "again when it is back: what is in already is not added twice.\n",
                 kName, qPrintable(store.Where()), added);
    return 2;
  }
  std::printf("%d added, %d already in the store, %d refused\n", added, already, refused);
  return refused == 0 ? 0 : 2;
}

}  // namespace kovit::production::cli
