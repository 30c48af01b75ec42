// A unit's printed page, made again from its record at any time after the run.
#include <QFile>
#include <QString>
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
  // The page the station printed is what was signed: it stays, and the page made again goes
  // beside it under a name of its own, unless --force replaces it.
  const QString folder = line.parser.isSet(line.out) ? line.parser.value(line.out) : QString();
  const auto bytes = page::UnitPagePdf(*read);
  const auto written =
      bytes ? finish::WritePageAgain(path, folder, *bytes, line.parser.isSet(line.force))
            : Expected<QString>(bytes.error());
  if (!written) {
    std::fprintf(stderr, "%s: %s\n", kName, qPrintable(written.error().text));
    return status::kFailed;
  }
  std::printf("page: %s\n", qPrintable(finish::Shown(*written)));
  return status::kDone;
}

}  // namespace kovit::production::cli
