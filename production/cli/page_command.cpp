// A unit's printed page, made from its record at any time after the run.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "page/unit_page.h"
#include "production/cli/command_line.h"
#include "production/record_reader.h"

namespace kovit::production::cli {

// Returns 2 when the page cannot be written; an unreadable or refused record is answered through
// Usage instead.
int MakePage(const CommandLine& line) {
  const QString path = line.parser.value(line.page);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return Usage("cannot read " + path + ": " + file.errorString());
  const ReadRecord read = RecordFromJson(file.readAll());
  if (!read.record) return Usage(path + ": " + read.problem);
  // Tested with isSet(), because the default "." would otherwise send the page to the current
  // folder.
  const QDir folder(line.parser.isSet(line.out) ? line.parser.value(line.out)
                                                : QFileInfo(path).absolutePath());
  QDir().mkpath(folder.path());
  // Only the last suffix is dropped: unit.7.json becomes unit.7.pdf.
  const QString pdf = folder.filePath(QFileInfo(path).completeBaseName() + ".pdf");
  // A value here is the reason of the failure; an empty optional means the page was written.
  if (const auto why = page::WriteUnitPage(*read.record, pdf)) {
    std::fprintf(stderr, "%s: %s\n", kName, qPrintable(*why));
    return 2;
  }
  std::printf("page: %s\n", qPrintable(pdf));
  return 0;
}

}  // namespace kovit::production::cli
