#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

#include "record/expected.h"
#include "record/run_record.h"

namespace kovit::finish {

// The common name of a run's files: "ALARM_RELAY_20261214T165327.123Z_1f0c9a2b", the start
// in UTC to the millisecond and the head of the run's id, so that no two runs share a name,
// not even runs of the same pair in the same second.
QString RecordBaseName(const record::RunRecord& record);

// Writes a new file whole: refused when the file is there already; otherwise written to a
// temporary file beside it, every byte checked, flushed to the disk and only then renamed to
// its name. A failure leaves no file, torn or empty, behind.
Done WriteNew(const QString& path, const QByteArray& bytes);
// The same, over a file that may be there: the old one stays until the new one is whole.
Done WriteWhole(const QString& path, const QByteArray& bytes);

// Makes a folder and those above it; the system's reason when it cannot.
Done MakeFolder(const QString& path);

// A run's JSON and JUnit records, written new into `folder`: both, or neither.
struct RecordPaths {
  QString json;
  QString junit;
};
Expected<RecordPaths> WriteRecords(const record::RunRecord& record, const QDir& folder);

// Where the page of the record at `json` goes: beside it, or in `folder` when one is given,
// under the record's own name; a page made again later (`reprint` 1, 2, ...) under that name
// with "_reprint-1", "_reprint-2", ... after it.
QString PagePath(const QString& json, const QString& folder = {}, int reprint = 0);

// A page made again for the record at `json`, into `folder` as PagePath places it: over the
// page that is there when `replace` (the old one stays until the new one is whole), or else
// under the record's own name or its first reprint name not yet taken, never over any file.
// The path written.
Expected<QString> WritePageAgain(const QString& json, const QString& folder, const QByteArray& pdf,
                                 bool replace);

// What a path is called where it is shown: with the system's own separators.
QString Shown(const QString& path);

}  // namespace kovit::finish
