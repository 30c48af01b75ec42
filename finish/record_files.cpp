/*
 * Names a run's files and writes them. Each write ends in Write(), which goes through a temporary
 * file and a rename; WriteNew() adds the refusal of a name already taken, WriteWhole() does not.
 * WriteRecords() and WritePageAgain() build on these two, and PagePath() takes the page's name
 * from the JSON record's, so that the files of a run stay together by name.
 */
#include "finish/record_files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimeZone>
#include <filesystem>
#include <system_error>

#include "record/record.h"

namespace kovit::finish {

namespace {

Done Write(const QString& path, const QByteArray& bytes) {
  // Unbuffered, so that a full disk fails the write that meets it rather than a flush
  // hidden inside commit(); commit() then flushes to the disk and renames.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    return Error{"cannot write " + Shown(path) + ": " + file.errorString()};
  }
  qint64 done = 0;
  // One call may take only part of the bytes: if 4096 of 10000 go, the next starts at offset 4096
  // with 5904 left. No bytes at all skips the loop and commits an empty file.
  while (done < bytes.size()) {
    const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
    // Zero counts as a failure too, or a file that takes nothing would keep the loop going for
    // ever.
    if (written <= 0) {
      // Read before cancelWriting(), which puts its own text in place of the reason.
      const QString why = file.errorString();
      file.cancelWriting();
      return Error{"cannot write " + Shown(path) + ": " + why};
    }
    done += written;
  }
  if (!file.commit()) return Error{"cannot write " + Shown(path) + ": " + file.errorString()};
  // What the disk now holds under the name is what was meant, to the last byte.
  if (QFileInfo(path).size() != bytes.size()) {
    // commit() has renamed by now, so the short file already bears the real name.
    QFile::remove(path);
    return Error{"cannot write " + Shown(path) + ": the file came out short"};
  }
  return {};
}

}  // namespace

QString RecordBaseName(const record::RunRecord& record) {
  const QDateTime started =
      QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         record.result.started.time_since_epoch())
                                         .count(),
                                     QTimeZone::utc());
  // One arg() call fills all four places at once, so a serial that itself holds a mark such as %3
  // stays as it is.
  return QString("%1_%2_%3_%4")
      .arg(QString::fromStdString(record.alarm_serial), QString::fromStdString(record.relay_serial),
           started.toString("yyyyMMdd'T'HHmmss.zzz'Z'"), record.id.left(8));
}

Done WriteNew(const QString& path, const QByteArray& bytes) {
  if (QFileInfo::exists(path))
    return Error{"cannot write " + Shown(path) + ": it is there already"};
  return Write(path, bytes);
}

Done WriteWhole(const QString& path, const QByteArray& bytes) {
  return Write(path, bytes);
}

Done MakeFolder(const QString& path) {
  if (path.isEmpty()) return Error{"no records folder is set"};
  std::error_code error;
  // Goes by UTF-16, so that a name outside the system's 8-bit code page is kept on Windows.
  const std::filesystem::path folder(path.toStdU16String());
  std::filesystem::create_directories(folder, error);
  if (error || !QFileInfo(path).isDir()) {
    const QString why = error ? QString::fromLocal8Bit(error.message()) : "not a folder";
    return Error{"cannot make the folder " + Shown(path) + ": " + why};
  }
  return {};
}

Expected<RecordPaths> WriteRecords(const record::RunRecord& record, const QDir& folder) {
  if (const Done made = MakeFolder(folder.path()); !made) return made.error();
  const QString base = folder.filePath(RecordBaseName(record));
  const RecordPaths paths{base + ".json", base + ".xml"};
  // Made before either file is written, so that a failure here leaves nothing to remove.
  const auto junit = record::RecordJUnit(record);
  if (!junit) return junit.error();
  if (const Done json = WriteNew(paths.json, record::RecordJson(record)); !json) {
    return json.error();
  }
  if (const Done xml = WriteNew(paths.junit, *junit); !xml) {
    // WriteNew() has just made this file, so it is this run's own to delete.
    QFile::remove(paths.json);
    return xml.error();
  }
  return paths;
}

QString Shown(const QString& path) {
  return QDir::toNativeSeparators(path);
}

QString PagePath(const QString& json, const QString& folder, int reprint) {
  const QFileInfo record(json);
  const QDir where(folder.isEmpty() ? record.absolutePath() : folder);
  const QString again = reprint > 0 ? QString("_reprint-%1").arg(reprint) : QString();
  // completeBaseName() drops only the last suffix, which matters because the start time has a dot
  // in it: "A_B_20261214T165327.123Z_1f0c9a2b.json" with reprint 2 gives
  // "A_B_20261214T165327.123Z_1f0c9a2b_reprint-2.pdf".
  return where.filePath(record.completeBaseName() + again + ".pdf");
}

Expected<QString> WritePageAgain(const QString& json, const QString& folder, const QByteArray& pdf,
                                 bool replace) {
  if (!folder.isEmpty()) {
    if (const Done made = MakeFolder(folder); !made) return made.error();
  }
  if (replace) {
    const QString path = PagePath(json, folder);
    if (const Done written = WriteWhole(path, pdf); !written) return written.error();
    return path;
  }
  // Enough names for any number of pages a person makes again by hand.
  constexpr int kReprints = 10000;
  // Number 0 is the record's own name: with that page and "_reprint-1" there, "_reprint-2" is
  // written.
  for (int reprint = 0; reprint < kReprints; ++reprint) {
    const QString path = PagePath(json, folder, reprint);
    if (QFileInfo::exists(path)) continue;
    // A failed write ends the search; only a taken name moves on to the next.
    if (const Done written = WriteNew(path, pdf); !written) return written.error();
    return path;
  }
  return Error{"cannot write " + Shown(PagePath(json, folder, kReprints)) +
               ": every reprint's name is taken"};
}

}  // namespace kovit::finish
