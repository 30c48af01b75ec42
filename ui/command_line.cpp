/*
 * Turns the arguments into either options to run with or an exit status, trying the outcomes in a
 * fixed order: parse error, help, version, stray argument, then the ports. It calls parse() rather
 * than process(), so that printing and the choice of status stay here and no application object is
 * needed.
 */
#include "ui/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "appkit/qt_options.h"

namespace kovit::ui {

ParsedCommandLine ParseTesterCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Bench tester for the KOVIT alarm-input and relay modules on two serial ports.");
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption port(
      "port",
      "Offers PATH in both port lists, after the system's ports: a port the system does not "
      "list, such as a line of kovit-simulator. May be given more than once.",
      "PATH");
  parser.addOption(port);

  if (!parser.parse(appkit::WithoutQtOptions(arguments))) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(parser.errorText()));
    return {std::nullopt, 2};
  }
  // addHelpOption() also registers "help-all" but returns only the plain help option, so the
  // second is looked up by name.
  if (parser.isSet(help) || parser.isSet("help-all")) {
    // Without an application object yet, Qt cannot name the program itself.
    QString text = parser.helpText();
    text.replace("<executable_name>", QCoreApplication::applicationName());
    std::fputs(qPrintable(text), stdout);
    return {std::nullopt, 0};
  }
  if (parser.isSet(version)) {
    std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                qPrintable(QCoreApplication::applicationVersion()));
    return {std::nullopt, 0};
  }
  // Comes after help and version, so "--version extra" still prints the version and returns 0,
  // while "extra" alone returns 2.
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "%s: unexpected argument '%s'\n",
                 qPrintable(QCoreApplication::applicationName()),
                 qPrintable(parser.positionalArguments().front()));
    return {std::nullopt, 2};
  }
  TesterOptions options;
  // Repeats are kept: "--port A --port B --port A" gives A, B, A.
  for (const QString& path : parser.values(port)) options.extra_ports.push_back(path.toStdString());
  return {options, 0};
}

}  // namespace kovit::ui
