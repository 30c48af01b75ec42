#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "record/expected.h"

namespace kovit::store {

// An archive file: runs-yyyy-MM.json.gz, one month's runs (by the station's local day) as
// gzip-compressed JSON
//   {"format": "kovit-runs-archive", "format_version": 1, "month": "yyyy-MM",
//    "schema_version": N, "runs": [{"runs": {...}, "steps": [...], "faults": [...]}, ...]}
// with every column of every row, and its SHA-256 beside it in runs-yyyy-MM.json.gz.sha256,
// as sha256sum writes and checks it.
inline constexpr const char* kArchiveFormat = "kovit-runs-archive";
inline constexpr int kArchiveFormatVersion = 1;

struct Archived {
  QStringList files;  // the archive files written
  int runs = 0;       // the runs taken out of the store
};

// Writes the runs started before `before` into `folder`, a file per month, each written whole
// or not at all; a month's file already there is read and kept, the new runs added to it, none
// twice. Only when every file is written are the runs taken out of the store, in one
// transaction; a file that cannot be written leaves the store as it was.
Expected<Archived> ArchiveRunsBefore(QSqlDatabase& database, const QDate& before,
                                     const QString& folder);

struct Imported {
  int added = 0;
  int already = 0;
};

// Adds the runs of an archive file, its checksum checked first, in one transaction.
Expected<Imported> ImportArchive(QSqlDatabase& database, const QString& path);

// The archive files in `folder`, by name.
QStringList ArchivesIn(const QString& folder);

// Whether `path` names an archive file rather than a record.
bool IsArchive(const QString& path);

}  // namespace kovit::store
