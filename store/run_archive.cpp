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
#include <QSet>
#include <QSqlError>

#include "store/archive_rows.h"
#include "store/gzip.h"
#include "store/schema.h"
#include "store/sql.h"

namespace kovit::store {

namespace {

QString FileOfMonth(const QString& folder, const QString& month) {
  return QDir(folder).filePath("runs-" + month + ".json.gz");
}

QString Shown(const QString& path) {
  return QDir::toNativeSeparators(path);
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

// The month's archive written as it goes, a day's runs at a time: the runs of the file already
// there first (archived before; none of them again), then the store's.
class MonthWriter {
 public:
  explicit MonthWriter(QString path) : path_(std::move(path)), file_(path_), gzip_(file_) {}

  Done Begin(const QString& month) {
    if (!file_.open(QIODevice::WriteOnly)) return Failed();
    const QJsonObject head{{"format", kArchiveFormat},
                           {"format_version", kArchiveFormatVersion},
                           {"month", month},
                           {"schema_version", kLatestSchema}};
    QByteArray opening = QJsonDocument(head).toJson(QJsonDocument::Compact);
    opening.chop(1);  // its closing brace: the runs follow
    return Checked(gzip_.Write(opening + ",\"runs\":["));
  }
  // Adds a run unless the file holds it already; whether it did.
  Expected<bool> Add(const QJsonObject& run) {
    const QString id = run["runs"]["id"].toString();
    if (ids_.contains(id)) return false;
    ids_.insert(id);
    const QByteArray json = QJsonDocument(run).toJson(QJsonDocument::Compact);
    if (const Done written = Checked(gzip_.Write((ids_.size() > 1 ? "," : "") + json)); !written) {
      return written.error();
    }
    return true;
  }
  // The archive whole in its place, and its checksum beside it after it: a checksum never
  // names a file not written.
  Done Commit() {
    if (const Done ended = Checked(gzip_.Write("]}")); !ended) return ended;
    if (const Done ended = Checked(gzip_.Finish()); !ended) return ended;
    // Flushed and checked before the commit: Qt's commit puts a file in place whose buffered
    // bytes the disk refused (a full disk left an empty archive under its name).
    if (!file_.flush()) return Failed();
    if (!file_.commit()) return Failed();
    return WriteWhole(path_ + ".sha256",
                      gzip_.Sha256() + "  " + QFileInfo(path_).fileName().toUtf8() + "\n");
  }

 private:
  Error Failed() {
    const Error why{"cannot write " + Shown(path_) + ": " + file_.errorString()};
    file_.cancelWriting();
    return why;
  }
  Done Checked(Done done) {
    if (done) return done;
    const Error why{"cannot write " + Shown(path_) + ": " + done.error().text};
    file_.cancelWriting();
    return why;
  }

  QString path_;
  QSaveFile file_;
  GzipStream gzip_;
  QSet<QString> ids_;
};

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
    const QString path = FileOfMonth(folder, month);
    const QString name = QFileInfo(path).fileName();
    MonthWriter writer(path);
    if (const Done begun = writer.Begin(month); !begun) return begun.error();
    if (QFileInfo::exists(path)) {
      const auto kept = ReadArchive(path);
      if (!kept) return kept.error();
      for (const QJsonValue& run : *kept) {
        if (const auto added = writer.Add(run.toObject()); !added) return added.error();
      }
    }
    const QDate first = QDate::fromString(month + "-01", Qt::ISODate);
    const QDate end = std::min(first.addMonths(1), before);
    for (QDate day = first; day < end; day = day.addDays(1)) {
      const auto runs = RunsOfDays(database, day, day.addDays(1));
      if (!runs) return runs.error();
      for (const QJsonValue& run : *runs) {
        const auto added = writer.Add(run.toObject());
        if (!added) return added.error();
        if (*added) archive_of.insert(run["runs"]["id"].toString(), name);
      }
    }
    if (const Done written = writer.Commit(); !written) return written.error();
    archived.files << path;
  }
  if (const Done removed = RemoveArchived(database, archive_of); !removed) return removed.error();
  archived.runs = static_cast<int>(archive_of.size());
  return archived;
}

Expected<Imported> ImportArchive(QSqlDatabase& database, const QString& path) {
  const auto runs = ReadArchive(path);
  if (!runs) return runs.error();
  if (const Done begun = BeginWriting(database, "cannot begin adding to the store"); !begun) {
    return begun.error();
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
