// kovit-station: the production test at the end of the line, from a window, with a
// barcode scanner, a results store and a printed page per unit.
#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <cstdio>
#include <cstdlib>

#include "appkit/application_setup.h"
#include "appkit/program_arguments.h"
#include "appkit/qt_options.h"
#include "apps/station/close_on_signals.h"
#include "apps/station/run_worker.h"
#include "apps/station/station_window.h"
#include "finish/quiet_qt_messages.h"
#include "record/run_record.h"
#include "serial/system_serial.h"
#include "translations/translations.h"

namespace {

// Answers --help, --version and a mistake before any window exists, so that they need no
// display: the status to end with, or nothing to go on with the window.
std::optional<int> AnsweredCommandLine(int argc, char* argv[]) {
  const QStringList arguments = kovit::appkit::ProgramArguments(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "The line's test station: scan a pair of modules and it is tested on the jig, its "
      "records kept in the records folder and the results store.");
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  if (!parser.parse(kovit::appkit::WithoutQtOptions(arguments))) {
    std::fprintf(stderr, "kovit-station: %s\n", qPrintable(parser.errorText()));
    return 2;
  }
  if (parser.isSet(help) || parser.isSet("help-all")) {
    // Without an application object yet, Qt cannot name the program itself.
    QString text = parser.helpText();
    text.replace("<executable_name>", QCoreApplication::applicationName());
    std::fputs(qPrintable(text), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("kovit-station %s\n", qPrintable(QCoreApplication::applicationVersion()));
    return 0;
  }
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "kovit-station: unexpected argument '%s'\n",
                 qPrintable(parser.positionalArguments().front()));
    return 2;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication::setOrganizationName("kovit");
  QCoreApplication::setApplicationName("kovit-station");
  QCoreApplication::setApplicationVersion(
      QString::fromStdString(kovit::record::ThisBuild().version));
  if (const auto answered = AnsweredCommandLine(argc, argv)) return *answered;
  kovit::finish::KeepQtMessagesFromOperators();
  if (const auto missing = kovit::appkit::MissingDisplay()) {
    std::fprintf(stderr, "kovit-station: %s\n", qPrintable(*missing));
    return 2;
  }
  kovit::appkit::PrepareApplication();
  QApplication application(argc, argv);
  // The station speaks the system's language: Russian where it is Russian, else English.
  kovit::translations::Install();
  QSettings settings;
  const auto device = kovit::serial::MakeSystemSerialDevice();
  const auto ports = kovit::serial::MakeSystemPortList();
  int status = 0;
  {
    kovit::station::StationWindow window(*device, *ports, settings);
    window.show();
    kovit::station::CloseOnTerminationSignals(window);
    // A station that was never set up opens its set-up first.
    if (!settings.contains("ports/alarm")) window.OpenSettings();
    // A signal while the set-up was open closed the window too: nothing is left to run.
    if (window.isVisible()) status = application.exec();
  }
  // The window closed without a run's records, having said so: the program ends now rather
  // than wait on them, without tearing down what their keeping still uses.
  if (kovit::station::RunWorker::Unfinished() > 0) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  return status;
}
