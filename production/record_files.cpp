/*
 * Writes one run's JSON and JUnit records into a folder, stopping at the first failure and
 * returning it beside the paths already written.
 */
#include "production/record_files.h"

namespace kovit::production {

WrittenRecords WriteRecords(const RunRecord& record, const QDir& folder) {
  WrittenRecords written;
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    written.failure = "cannot make the folder " + folder.path();
    return written;
  }
  const QString base = folder.filePath(RecordBaseName(record));
  // Both contents are built before the first write; the JSON goes first.
  for (const auto& [path, bytes] : {std::pair{base + ".json", RecordJson(record)},
                                    std::pair{base + ".xml", RecordJUnit(record)}}) {
    if (const auto why = WriteWhole(path, bytes)) {
      written.failure = QString("cannot write %1: %2").arg(path, *why);
      return written;
    }
    written.paths << path;
  }
  return written;
}

}  // namespace kovit::production
