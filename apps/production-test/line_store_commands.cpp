// The line database's upkeep: its schema made and brought up to date by its owner, old runs
// moved out into archive files, and the marks of a jig's service.
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <cstdio>

#include "apps/production-test/command_line.h"
#include "finish/jig_hold.h"
#include "finish/record_files.h"
#include "store/results_store.h"

namespace kovit::production::cli {

namespace {

using store::ResultsStore;

// Whoever runs it makes and upgrades: the owner of the line's database, or a station's own
// SQLite file.
store::OpenMode Upgrading(const QString&) {
  // OpenStore asks a function of the store's path for the mode; this one answers the same whatever
  // the path.
  return store::OpenMode::kCreate;
}

}  // namespace

int UpgradeStore(const CommandLine& line) {
  // Tested before OpenStore, whose own refusal of an empty path comes back through StoreFailed as
  // kFailed rather than as a usage error.
  if (!line.parser.isSet(line.store)) return Usage("--store is needed");
  // No upgrade call follows: opening in this mode is the whole of the work, and the version
  // printed is read from the store afterwards.
  const auto results = OpenStore(line, Upgrading);
  if (!results) return StoreFailed(results.error());
  const auto version = (*results)->SchemaVersion();
  if (!version) return StoreFailed(version.error());
  std::printf("schema version %d\n", *version);
  return status::kDone;
}

// Everything the command line can get wrong is refused before the store is opened, so a usage
// error never touches a run.
int Archive(const CommandLine& line) {
  if (!line.parser.isSet(line.before)) return Usage("--archive needs --before yyyy-mm-dd");
  const QDate before = QDate::fromString(line.parser.value(line.before), Qt::ISODate);
  // Catches a day that has the right form but does not exist, such as 2023-02-30, as well as text
  // that is no date.
  if (!before.isValid()) return Usage("--before takes a day as yyyy-mm-dd");
  const QString folder = line.parser.value(line.out);
  if (!QDir(folder).exists()) return Usage("no folder " + finish::Shown(folder));
  if (!line.parser.isSet(line.store)) return Usage("--store is needed");
  const auto results = OpenStore(line, store::ForReading);
  if (!results) return StoreFailed(results.error());
  const auto archived = (*results)->ArchiveBefore(before, folder);
  if (!archived) {
    // The added words hold only as long as ArchiveBefore leaves every run in place when it returns
    // an error. StoreFailed prints the text alone, so the error's code can be dropped here.
    return StoreFailed(Error{archived.error().text + "; the store is as it was"});
  }
  for (const QString& file : archived->files) {
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(file)));
  }
  std::printf("%d runs archived and taken out of the store\n", archived->runs);
  return status::kDone;
}

int MarkJig(const CommandLine& line) {
  const QString kind = line.parser.value(line.mark_jig);
  // With any other word refused here, the mark below can take whatever is not "serviced" for a
  // replaced module.
  if (kind != "serviced" && kind != "module-replaced") {
    return Usage("--mark-jig takes serviced or module-replaced");
  }
  if (!line.parser.isSet(line.jig)) return Usage("--mark-jig needs --jig");
  if (const auto empty = GivenEmpty(line, {&line.jig, &line.station})) return *empty;
  if (kind == "module-replaced" && !line.parser.isSet(line.serial)) {
    return Usage("--mark-jig module-replaced needs the new module's --serial");
  }
  if (!line.parser.isSet(line.store)) return Usage("--store is needed");
  if (const auto mistake = LineStoreMistake(line)) return *mistake;
  {
    // The block closes this handle on the store before any forwarding: ForwardAfterKeeping is
    // given the command line, not the handle.
    const auto results = OpenStore(line, store::ForAdding);
    if (!results) return StoreFailed(results.error());
    // Filled by position, and most of the fields are strings, so two swapped would still compile.
    // A --serial given with "serviced" goes into the mark too. The time is UTC to the millisecond,
    // as in 2023-05-04T08:30:00.125Z.
    const store::JigMark mark{
        line.parser.value(line.jig),
        kind == "serviced" ? store::JigMarkKind::kJigServiced : store::JigMarkKind::kModuleReplaced,
        line.parser.value(line.serial),
        line.parser.value(line.station),
        QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
        {}};
    const auto marked = finish::MarkJig(**results, mark, ForTheLine(line));
    if (!marked) return StoreFailed(marked.error());
    std::printf("jig %s marked: %s at %s\n", qPrintable(marked->jig), store::Name(marked->kind),
                qPrintable(marked->at_utc));
    // Output to a pipe or file is buffered; without this the confirmation could wait until
    // forwarding has ended.
    std::fflush(stdout);
  }
  // Kept and queued: whatever the line's store does, the mark stands.
  if (ForTheLine(line) == store::ForLine::kQueue) ForwardAfterKeeping(line);
  return status::kDone;
}

int ReleaseJig(const CommandLine& line) {
  const QString jig = line.parser.value(line.release_jig);
  // Trimming only decides whether a name was given: " J1 " passes and goes on with its spaces.
  if (jig.trimmed().isEmpty()) return Usage("--release-jig takes the jig's name");
  if (const auto empty = GivenEmpty(line, {&line.station})) return *empty;
  // A release is kept with who gave it and why: both are needed.
  for (const QCommandLineOption* needed : {&line.reason, &line.operator_name}) {
    // Looks at the value rather than isSet, so an option left out and one holding only blanks are
    // refused alike. With both lacking, --reason is the one named.
    if (line.parser.value(*needed).trimmed().isEmpty()) {
      return Usage("--release-jig needs --" + needed->names().front());
    }
  }
  if (!line.parser.isSet(line.store)) return Usage("--store is needed");
  if (const auto mistake = LineStoreMistake(line)) return *mistake;
  {
    const auto results = OpenStore(line, store::ForAdding);
    if (!results) return StoreFailed(results.error());
    const auto released = finish::ReleaseJig(**results, jig, line.parser.value(line.operator_name),
                                             line.parser.value(line.reason),
                                             line.parser.value(line.station), ForTheLine(line));
    // Not handed to StoreFailed, which has one status for every error: a jig that is not held gets
    // its own, so a script can tell it from a release that failed.
    if (!released) {
      std::fprintf(stderr, "%s: %s\n", kName, qPrintable(released.error().text));
      return released.error().code == finish::kNotHeld ? status::kNothingToRelease
                                                       : status::kFailed;
    }
    std::printf("jig %s released by %s at %s: %s\n", qPrintable(released->jig),
                qPrintable(released->operator_name), qPrintable(released->at_utc),
                qPrintable(released->reason));
    std::fflush(stdout);
  }
  if (ForTheLine(line) == store::ForLine::kQueue) ForwardAfterKeeping(line);
  // Forwarding has no say in the status: by now the release is kept and its line printed.
  return status::kDone;
}

}  // namespace kovit::production::cli
