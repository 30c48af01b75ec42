// A unit's printed page, made from its record at any time after the run.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "apps/production-test/command_line.h"
#include "finish/record_files.h"
#include "page/unit_page.h"
#include "record/record_reader.h"

namespace kovit::production::cli {

using namespace kovit::record;

int MakePage(const CommandLine& line) {
  const QString path = line.parser.value(line.page);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return Usage("cannot read " + path + ": " + file.errorString());
  const auto read = RecordFromJson(file.readAll());
  if (!read) return Usage(path + ": " + read.error().text);
  const QDir folder(line.parser.isSet(line.out) ? line.parser.value(line.out)
                                                : QFileInfo(path).absolutePath());
  const QString pdf = folder.filePath(QFileInfo(path).completeBaseName() + ".pdf");
  // The page of a run may be made again: the new one replaces the old once it is whole.
  const auto bytes = page::UnitPagePdf(*read);
  Done written = bytes ? finish::MakeFolder(folder.path()) : Done(bytes.error());
  if (written) written = finish::WriteWhole(pdf, *bytes);
  if (!written) {
    std::fprintf(stderr, "%s: %s\n", kName, qPrintable(written.error().text));
    return 2;
  }
  std::printf("page: %s\n", qPrintable(finish::Shown(pdf)));
  return 0;
}

}  // namespace kovit::production::cli
