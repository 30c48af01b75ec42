// Stations' records and runs archives loaded into a store, a batch at a time, until the store
// can take no more.
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <optional>

#include "apps/production-test/command_line.h"
#include "apps/production-test/record_batches.h"
#include "finish/record_files.h"
#include "forward/answers.h"
#include "store/results_store.h"

namespace kovit::production::cli {

using store::ResultsStore;

int Import(const CommandLine& line) {
  const QString named = line.parser.value(line.import_folder);
  const bool one_archive = QFileInfo(named).isFile() && store::IsArchive(named);
  const QDir folder(one_archive ? QString() : named);
  if (!one_archive && !QFileInfo(named).isDir()) {
    return Usage("no folder or runs archive (runs-YYYY-MM.json.gz) " + finish::Shown(named));
  }
  if (!line.parser.isSet(line.store)) return Usage("--store is needed");
  const auto results = OpenStore(line, store::ForAdding);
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
  // Why the store can take no more: a server gone, a full disk. The import ends there, and a
  // re-run finishes it.
  std::optional<QString> stopped;
  const auto stops = [&](const Error& error) {
    // As a forward pass tells them apart: a server away, or anything but the values of one
    // record, stops it.
    const forward::Answer answer = forward::AnswerOf(error.code);
    if (!store.Reachable() || answer == forward::Answer::kAway) {
      stopped = QString();
    } else if (!error.code.isEmpty() && answer != forward::Answer::kRefused) {
      stopped = error.text;
    }
    return stopped.has_value();
  };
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
        if (stops(one.error())) return false;
        std::fprintf(stderr, "%s: not added: %s\n", qPrintable(QDir(run.path).dirName()),
                     qPrintable(one.error().text));
        ++refused;
      }
    }
    batch.clear();
    return true;
  };
  // Archives go in whole, each in one transaction, their checksums checked first.
  for (const QString& path : one_archive ? QStringList{named} : store::ArchivesIn(named)) {
    const auto imported = store.ImportArchive(path);
    if (imported) {
      added += imported->added;
      already += imported->already;
      continue;
    }
    if (stops(imported.error())) break;
    std::fprintf(stderr, "%s: refused: %s\n", qPrintable(QFileInfo(path).fileName()),
                 qPrintable(imported.error().text));
    ++refused;
  }
  // Every record, those whose names begin with a dot too.
  const QStringList records =
      one_archive ? QStringList{}
                  : folder.entryList({"*.json"}, QDir::Files | QDir::Hidden, QDir::Name);
  RecordBatches batches(folder, records, kBatch);
  while (auto read = stopped ? std::nullopt : batches.Next()) {
    for (const RecordBatches::Refused& refusal : read->refused) {
      std::fprintf(stderr, "%s: refused: %s\n", qPrintable(refusal.name),
                   qPrintable(refusal.reason));
      ++refused;
    }
    batch = std::move(read->records);
    if (!flush()) break;
  }
  if (stopped && stopped->isEmpty()) {
    std::fprintf(stderr,
                 "%s: the store %s stopped answering; %d added before it did. Run the import "
                 "again when it is back: what is in already is not added twice.\n",
                 kName, qPrintable(store.Where()), added);
    return status::kFailed;
  }
  if (stopped) {
    std::fprintf(stderr,
                 "%s: the store %s can take no more runs: %s; %d added before. Run the import "
                 "again when it can: what is in already is not added twice.\n",
                 kName, qPrintable(store.Where()), qPrintable(*stopped), added);
    return status::kFailed;
  }
  std::printf("%d added, %d already in the store, %d refused\n", added, already, refused);
  return refused == 0 ? status::kDone : status::kSomeRefused;
}

}  // namespace kovit::production::cli
