// The line database's upkeep: its schema made and brought up to date by its owner, and old
// runs moved out into archive files.
#include <QDate>
#include <QDir>
#include <cstdio>

#include "apps/production-test/command_line.h"
#include "finish/record_files.h"
#include "store/results_store.h"

namespace kovit::production::cli {

namespace {

using store::ResultsStore;

// Whoever runs it makes and upgrades: the owner of the line's database, or a station's own
// SQLite file.
store::OpenMode Upgrading(const QString&) {
  return store::OpenMode::kCreate;
}

}  // namespace

int UpgradeStore(const CommandLine& line) {
  if (!line.parser.isSet(line.store)) return Usage("--store is needed");
  const auto results = OpenStore(line, Upgrading);
  if (!results) return StoreFailed(results.error());
  const auto version = (*results)->SchemaVersion();
  if (!version) return StoreFailed(version.error());
  std::printf("schema version %d\n", *version);
  return 0;
}

int Archive(const CommandLine& line) {
  if (!line.parser.isSet(line.before)) return Usage("--archive needs --before yyyy-mm-dd");
  const QDate before = QDate::fromString(line.parser.value(line.before), Qt::ISODate);
  if (!before.isValid()) return Usage("--before takes a day as yyyy-mm-dd");
  const QString folder = line.parser.value(line.out);
  if (!QDir(folder).exists()) return Usage("no folder " + finish::Shown(folder));
  if (!line.parser.isSet(line.store)) return Usage("--store is needed");
  const auto results = OpenStore(line, store::ForReading);
  if (!results) return StoreFailed(results.error());
  const auto archived = (*results)->ArchiveBefore(before, folder);
  if (!archived) {
    return StoreFailed(Error{archived.error().text + "; the store is as it was"});
  }
  for (const QString& file : archived->files) {
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(file)));
  }
  std::printf("%d runs archived and taken out of the store\n", archived->runs);
  return 0;
}

}  // namespace kovit::production::cli
