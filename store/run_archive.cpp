#include "store/run_archive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSaveFile>
#include <QSqlError>

#include "store/archive_rows.h"
#include "store/gzip.h"
#include "store/schema.h"

namespace kovit::store {

namespace {

QString FileOfMonth(const QString& folder, const QString& month) {
  return QDir(folder).filePath("runs-" + month + ".json.gz");
}

QString Shown(const QString& path) {
  return QDir::toNativeSeparators(path);
}

QByteArray Sha256Line(const QByteArray& bytes, const QString& path) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  " +
         QFileInfo(path).fileName().toUtf8() + "\n";
}

Done WriteWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  const auto failed = [&] {
    return Error{"cannot write " + Shown(path) + ": " + file.errorString()};
  };
  if (!file.open(QIODevice::WriteOnly)) return failed();
  // Flushed and checked before the commit: Qt's commit puts a file in place whose buffered
  // bytes the disk refused (a full disk left an empty archive under its name).
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    const Error why = failed();
    file.cancelWriting();
    return why;
  }
  if (!file.commit()) return failed();
  return {};
}

// The archive's runs, its checksum and every layer of it checked; the file named in each
// refusal.
Expected<QJsonArray> ReadArchive(const QString& path) {
  const auto refused = [&path](const QString& why) { return Error{Shown(path) + ": " + why}; };
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return refused(file.errorString());
  const QByteArray bytes = file.readAll();
  QFile sum(path + ".sha256");
  if (!sum.open(QIODevice::ReadOnly)) {
    return refused("its checksum " + QFileInfo(sum).fileName() +
                   " cannot be read: " + sum.errorString());
  }
  const QByteArray expected = sum.readAll().trimmed().split(' ').front().toLower();
  const QByteArray actual = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
  if (expected != actual) {
    return refused("its SHA-256 is not the one " + QFileInfo(sum).fileName() +
                   " holds: the file is damaged or not the one archived");
  }
  const auto json = Gunzipped(bytes);
  if (!json) return refused(json.error().text);
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(*json, &error);
  if (document.isNull()) return refused("not valid JSON: " + error.errorString());
  const QJsonObject top = document.object();
  if (top["format"].toString() != kArchiveFormat) return refused("not a runs archive");
  if (top["format_version"].toInt() != kArchiveFormatVersion) {
    return refused(QString("archive format version %1, which this program does not know")
                       .arg(top["format_version"].toInt()));
  }
  return top["runs"].toArray();
}

// The month's file's runs with `more` added, none twice, in the order they started.
Expected<QJsonArray> Merged(const QString& path, const QJsonArray& more) {
  if (!QFileInfo::exists(path)) return more;
  auto kept = ReadArchive(path);
  if (!kept) return kept.error();
  QMap<std::pair<QString, QString>, QJsonValue> by_start;
  for (const QJsonArray* runs : {static_cast<const QJsonArray*>(&*kept), &more}) {
    for (const QJsonValue& run : *runs) {
      const QJsonObject row = run["runs"].toObject();
      by_start.insert({row["started_utc"].toString(), row["id"].toString()}, run);
    }
  }
  QJsonArray merged;
  for (const QJsonValue& run : by_start) merged.append(run);
  return merged;
}

}  // namespace

bool IsArchive(const QString& path) {
  return path.endsWith(".json.gz");
}

QStringList ArchivesIn(const QString& folder) {
  QStringList paths;
  const QDir dir(folder);
  for (const QString& name : dir.entryList({"runs-*.json.gz"}, QDir::Files, QDir::Name)) {
    paths << dir.filePath(name);
  }
  return paths;
}

Expected<Archived> ArchiveRunsBefore(QSqlDatabase& database, const QDate& before,
                                     const QString& folder) {
  if (!QFileInfo(folder).isDir()) return Error{"there is no folder " + Shown(folder)};
  const auto months = MonthsBefore(database, before);
  if (!months) return months.error();
  Archived archived;
  QMap<QString, QString> archive_of;
  for (const QString& month : *months) {
    const auto runs = RunsOfMonth(database, month, before);
    if (!runs) return runs.error();
    const QString path = FileOfMonth(folder, month);
    const auto all = Merged(path, *runs);
    if (!all) return all.error();
    const QJsonObject top{{"format", kArchiveFormat},
                          {"format_version", kArchiveFormatVersion},
                          {"month", month},
                          {"schema_version", kLatestSchema},
                          {"runs", *all}};
    const auto gzip = Gzipped(QJsonDocument(top).toJson(QJsonDocument::Compact));
    if (!gzip) return Error{Shown(path) + ": " + gzip.error().text};
    // The archive first, its checksum after: a checksum never names a file not written.
    if (const Done written = WriteWhole(path, *gzip); !written) return written.error();
    if (const Done written = WriteWhole(path + ".sha256", Sha256Line(*gzip, path)); !written) {
      return written.error();
    }
    archived.files << path;
    for (const QJsonValue& run : *runs) {
      archive_of.insert(run["runs"]["id"].toString(), QFileInfo(path).fileName());
    }
  }
  if (const Done removed = RemoveArchived(database, archive_of); !removed) return removed.error();
  archived.runs = static_cast<int>(archive_of.size());
  return archived;
}

Expected<Imported> ImportArchive(QSqlDatabase& database, const QString& path) {
  const auto runs = ReadArchive(path);
  if (!runs) return runs.error();
  if (!database.transaction()) {
    return Error{"cannot begin adding to the store: " + database.lastError().text()};
  }
  Imported imported;
  for (const QJsonValue& run : *runs) {
    const auto added = AddArchivedRun(database, run.toObject());
    if (!added) {
      database.rollback();
      return Error{Shown(path) + ": " + added.error().text};
    }
    ++(*added == Added::kAdded ? imported.added : imported.already);
  }
  if (!database.commit()) {
    const Error why{"cannot commit the runs to the store: " + database.lastError().text()};
    database.rollback();
    return why;
  }
  return imported;
}

}  // namespace kovit::store
