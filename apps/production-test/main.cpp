// kovit-production-test: proves one module pair on the production jig and writes its
// records; answers the line's questions from the results store, loads stations' records
// into it, and makes a unit's printed page.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "apps/production-test/command_line.h"
#include "finish/quiet_qt_messages.h"
#include "record/limits.h"
#include "record/run_record.h"
#include "translations/translations.h"

namespace cli = kovit::production::cli;

namespace kovit::production::cli {

using namespace kovit::record;

namespace {

std::vector<QCommandLineOption> LimitOptions() {
  std::vector<QCommandLineOption> options;
  const record::Limits defaults;
  for (const record::LimitEntry& entry : record::kLimitTable) {
    const QString unit = *entry.unit ? QString(" ") + entry.unit : QString();
    options.emplace_back(
        entry.option,
        QString("%1, %2 to %3%4.").arg(entry.what).arg(entry.low).arg(entry.high).arg(unit),
        *entry.unit ? entry.unit : "n", QString::number(ValueOf(defaults, entry.id)));
  }
  return options;
}

}  // namespace

CommandLine::CommandLine()
    : help(parser.addHelpOption()), version(parser.addVersionOption()), limits(LimitOptions()) {
  parser.setApplicationDescription(
      "Proves a KOVIT alarm module and relay module on the production jig: steps the relays\n"
      "through a pattern set, reads the inputs back, names the faults by channel and writes\n"
      "a JSON and a JUnit record of the run (and adds it to --store when given).\n"
      "Also: --report yield|channels|history|stations|capability|drift|suspects,\n"
      "--import DIR, "
      "--page RECORD.json [--force], --upgrade-store, --archive --before DATE --out DIR,\n"
      "--forward --store FILE --line-store ADDRESS, --forward --dry-run --store FILE,\n"
      "--mark-jig serviced|module-replaced --jig NAME [--serial S] --store FILE,\n"
      "--release-jig NAME --reason TEXT --operator NAME --store FILE\n"
      "(each of these two with [--line-store ADDRESS], as a run).\n"
      "Exit status: 0 PASS, 1 FAIL, 2 ERROR (the station could not test), 3 ABORTED,\n"
      "64 a usage error.");
  parser.addOptions({alarm_port, relay_port, alarm_serial, relay_serial, alarm_revision,
                     relay_revision, lot, known_good, station, jig, operator_name, out, patterns,
                     wiring, alike_fails});
  for (const QCommandLineOption& limit : limits) parser.addOption(limit);
  parser.addOptions({store,    line_store,    report,  since,  until,         serial,
                     by,       all,           table,   format, import_folder, forward,
                     dry_run,  upgrade_store, archive, before, page,          force,
                     mark_jig, release_jig,   reason});
}

int Usage(const QString& what) {
  std::fprintf(stderr, "%s: %s\n", kName, qPrintable(what));
  return status::kUsage;
}

}  // namespace kovit::production::cli

int main(int argc, char* argv[]) {
  kovit::finish::KeepQtMessagesFromOperators();
  // A page is drawn with fonts, which need Qt's GUI part.
  const bool page = std::any_of(argv + 1, argv + argc, [](const char* argument) {
    return std::strcmp(argument, "--page") == 0 || std::strncmp(argument, "--page=", 7) == 0;
  });
  std::unique_ptr<QCoreApplication> application;
  if (page) {
#if !defined(Q_OS_WIN)
    // Off any screen: a console here may have no display. Windows' own platform needs none and
    // is the one that finds the system's fonts (the bundle carries no other).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    application = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    application = std::make_unique<QCoreApplication>(argc, argv);
  }
  QCoreApplication::setApplicationName(cli::kName);
  QCoreApplication::setApplicationVersion(
      QString::fromStdString(kovit::record::ThisBuild().version));

  // The arguments as the system handed them over (wide text on Windows), so that a path in
  // Cyrillic survives whatever the console's code page.
  cli::CommandLine line;
  if (!line.parser.parse(QCoreApplication::arguments())) {
    return cli::Usage(line.parser.errorText());
  }
  // Qt's parser offers --help-all beside --help; parse() leaves both to the program.
  if (line.parser.isSet(line.help) || line.parser.isSet("help-all")) {
    QString text = line.parser.helpText();
    text.replace("<executable_name>", cli::kName);
    std::fputs(qPrintable(text), stdout);
    return cli::status::kDone;
  }
  if (line.parser.isSet(line.version)) {
    std::printf("%s %s\n", cli::kName, kovit::record::ThisBuild().version.c_str());
    return cli::status::kDone;
  }
  if (!line.parser.positionalArguments().isEmpty()) {
    return cli::Usage("unexpected argument '" + line.parser.positionalArguments().front() + "'");
  }
  const auto mode = cli::ChosenMode(line);
  if (!mode) return cli::Usage(mode.error().text);
  // English words want English numbers: a decimal point whatever the system's locale.
  if (*mode != cli::Mode::kPage) QLocale::setDefault(QLocale::c());
  switch (*mode) {
    case cli::Mode::kRun:
      return cli::RunTest(line);
    case cli::Mode::kReport:
      return cli::Report(line);
    case cli::Mode::kImport:
      return cli::Import(line);
    case cli::Mode::kUpgradeStore:
      return cli::UpgradeStore(line);
    case cli::Mode::kArchive:
      return cli::Archive(line);
    case cli::Mode::kMarkJig:
      return cli::MarkJig(line);
    case cli::Mode::kReleaseJig:
      return cli::ReleaseJig(line);
    case cli::Mode::kForward:
      return cli::Forward(line);
    case cli::Mode::kPage:
      // A page is in the system's language, as the station makes it; everything else the
      // program says is English, the record's own.
      kovit::translations::Install();
      return cli::MakePage(line);
  }
  return cli::status::kUsage;
}
