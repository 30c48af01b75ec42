// Finishing a run, as the command line and the station both do it: records written new and
// whole or not at all, a name no other run shares, and a store entry only for records kept.
#include "finish/finish_run.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "finish/record_files.h"
#include "record/record_reader.h"
#include "store/results_store.h"
#include "tests/store/sample_runs.h"

#ifdef __linux__
#include <sys/mount.h>
#endif

namespace kovit::finish {
namespace {

using record::Outcome;

record::RunRecord SampleOf(const QString& id, Outcome outcome = Outcome::kPass) {
  return testing::SampleRun(id, "KV1-0001", "KV2-0001", outcome,
                            QDateTime::fromString("2026-12-14T16:53:27.250", Qt::ISODateWithMs));
}

QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Three runs of one pair in the same millisecond: three sets of records, each its own run.
TEST(FinishRun, RunsOfOnePairInOneSecondEachKeepTheirOwnRecords) {
  QTemporaryDir folder;
  const QString store = folder.filePath("results.sqlite");
  for (const char* id : {"1f0c9a2b-0001", "2a7d3e4f-0002", "3b8e4f50-0003"}) {
    const Finished finished =
        FinishRun(SampleOf(id), {folder.filePath("records"), store, false, {}});
    ASSERT_TRUE(finished.Kept()) << finished.failure->text.toStdString();
    QFile json(finished.json);
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const auto read = record::RecordFromJson(json.readAll());
    ASSERT_TRUE(read) << read.error().text.toStdString();
    EXPECT_EQ(read->id, id) << "the record of run " << id << " holds another run";
  }
  EXPECT_EQ(FilesIn(folder.filePath("records")).size(), 6);
  // Each store entry points at its own run's record.
  auto results = store::ResultsStore::Open(store, store::ResultsStore::Mode::kExisting);
  ASSERT_TRUE(results);
  const auto history = (*results)->History("KV1-0001");
  ASSERT_TRUE(history);
  ASSERT_EQ(history->size(), 3u);
  for (const store::RunSummary& run : *history) {
    QFile json(run.record_path);
    ASSERT_TRUE(json.open(QIODevice::ReadOnly)) << run.record_path.toStdString();
    EXPECT_EQ(record::RecordFromJson(json.readAll())->id, run.id);
  }
}

TEST(FinishRun, AFileIsCreatedNeverOverwritten) {
  QTemporaryDir folder;
  const QString path = folder.filePath("unit.json");
  ASSERT_TRUE(WriteNew(path, "first"));
  const Done again = WriteNew(path, "second");
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().text.contains("there already")) << again.error().text.toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "first");
}

// Whatever keeps a run's records from being kept whole, nothing of the run stays behind: no
// file in the folder, no entry in the store, and the reason is the system's.
TEST(FinishRun, RecordsThatCannotBeKeptLeaveNothingBehind) {
  QTemporaryDir folder;
  const QString blocked = folder.filePath("blocked");
  QFile(blocked).open(QIODevice::WriteOnly);
  const QString store_is_a_folder = folder.filePath("store-folder");
  QDir().mkpath(store_is_a_folder);
  const struct {
    const char* name;
    QString records;
    QString store;
    const char* reason;
  } cases[] = {
      {"records folder taken by a file", blocked, "", "cannot make the folder"},
      {"records folder below a file", blocked + "/records", "", "cannot make the folder"},
      {"store that cannot be opened", folder.filePath("records"), store_is_a_folder,
       "cannot use the store"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Finished finished = FinishRun(SampleOf("4c9f5061-0004"), {c.records, c.store, true, {}});
    ASSERT_FALSE(finished.Kept());
    EXPECT_TRUE(finished.failure->text.contains(c.reason)) << finished.failure->text.toStdString();
    EXPECT_FALSE(finished.stored);
    EXPECT_TRUE(FilesIn(folder.filePath("records")).isEmpty())
        << FilesIn(folder.filePath("records")).join(' ').toStdString();
  }
}

#ifdef __linux__
// A real small file system, filled to a few sizes short of full: a run's records are whole or
// not there, never empty or cut, and the run is not kept.
TEST(FinishRun, FullDiskKeepsNoEmptyOrCutRecord) {
  QTemporaryDir folder;
  const QString disk = folder.filePath("disk");
  QDir().mkpath(disk);
  if (::mount("tmpfs", disk.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
  }
  struct Unmount {
    QString path;
    ~Unmount() { ::umount(path.toLocal8Bit().constData()); }
  } unmount{disk};
  const auto record = SampleOf("5d0a6172-0005");
  const QByteArray json = record::RecordJson(record);
  for (const qint64 left : {qint64(0), qint64(4096), qint64(8192), json.size() + 4096}) {
    SCOPED_TRACE(left);
    for (const QString& name : FilesIn(disk)) QFile::remove(disk + "/" + name);
    // Fill the disk to `left` bytes short of full, as another program would.
    QFile filler(disk + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    filler.resize(std::max<qint64>(0, filler.size() - left));
    for (const Outcome outcome : {Outcome::kPass, Outcome::kError}) {
      auto run = record;
      run.result.outcome = outcome;
      const Finished finished = FinishRun(run, {disk + "/records", "", true, {}});
      ASSERT_FALSE(finished.Kept()) << "a run was kept on a full disk";
      // The system's own words for a full disk, in the system's language.
      EXPECT_TRUE(finished.failure->text.contains(qt_error_string(ENOSPC)))
          << finished.failure->text.toStdString();
      EXPECT_TRUE(FilesIn(disk + "/records").isEmpty())
          << FilesIn(disk + "/records").join(' ').toStdString();
    }
  }
}
#endif

}  // namespace
}  // namespace kovit::finish
