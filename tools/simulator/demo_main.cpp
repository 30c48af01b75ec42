// kovit-demo: the tester beside a simulator of both modules, until the tester's window
// closes. Every signal that ends it and can be caught closes the windows first, so that the
// simulator removes the links it made.
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "appkit/application_setup.h"
#include "appkit/qt_options.h"
#include "tools/simulator/demo.h"
#include "ui/application.h"
#include "ui/command_line.h"

namespace {

int signal_socket[2] = {-1, -1};
// A signal handler may call little more than write(), so it only sends a byte; the notifier in
// main picks it up at the other end and quits from the event loop.
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] auto ignored = ::write(signal_socket[0], &byte, 1);
}

}  // namespace

int main(int argc, char* argv[]) {
  kovit::ui::NameApplication();
  QCoreApplication::setApplicationName("kovit-demo");
  QStringList arguments;
  // The command line is read before any application object exists, so help, version and mistakes
  // are answered without a display.
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "The KOVIT tester beside a simulator of both modules: a bench without hardware.\n"
      "Needs a display.");
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  if (!parser.parse(kovit::appkit::WithoutQtOptions(arguments))) {
    std::fprintf(stderr, "kovit-demo: %s\n", qPrintable(parser.errorText()));
    // Status 2 stands for a bad command line or a missing display, 1 for a failed socket pair.
    return 2;
  }
  if (parser.isSet(help) || parser.isSet("help-all")) {
    QString text = parser.helpText();
    // With no application object yet, Qt leaves this placeholder where the program's name belongs.
    text.replace("<executable_name>", "kovit-demo");
    std::fputs(qPrintable(text), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("kovit-demo %s\n", qPrintable(QCoreApplication::applicationVersion()));
    return 0;
  }
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "kovit-demo: unexpected argument '%s'\n",
                 qPrintable(parser.positionalArguments().front()));
    return 2;
  }
  if (const auto missing = kovit::appkit::MissingDisplay()) {
    std::fprintf(stderr, "kovit-demo: %s\n", qPrintable(*missing));
    return 2;
  }

  kovit::appkit::PrepareApplication();
  QApplication application(argc, argv);
  kovit::ui::ConfigureApplication(application);
  // The pair has to exist before the handlers are installed below, as OnSignal writes to its first
  // end and the notifier watches the second.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_socket) != 0) return 1;
  QSocketNotifier stop_request(signal_socket[1], QSocketNotifier::Read);
  QObject::connect(&stop_request, &QSocketNotifier::activated, &application,
                   &QCoreApplication::quit);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT})
    std::signal(signal, OnSignal);
  // Built after the application, which widgets need, and destroyed before it when main returns;
  // that destruction is what removes the simulator's links.
  kovit::simulator::Demo demo;
  demo.Show();
  return application.exec();
}
