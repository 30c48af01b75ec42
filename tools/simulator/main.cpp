// The module simulator on its own: plays the alarm and relay modules on two
// pseudo-terminals it creates (or on real ports wired with null-modem cables) so that a
// tester, this one or any other, can be pointed at them.
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>

#include "appkit/application_setup.h"
#include "tools/simulator/module_simulator.h"
#include "tools/simulator/options.h"
#include "tools/simulator/simulator_window.h"

namespace sim = kovit::simulator;

namespace {

constexpr const char* kName = "kovit-simulator";

int Mistake(const QString& what) {
  std::fprintf(stderr, "%s: %s\n", kName, qPrintable(what));
  return 2;
}

// Every signal that ends the simulator and can be caught ends the event loop through a
// socket, so that the simulator's destructor runs and removes the links it made.
int signal_socket[2] = {-1, -1};
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] auto ignored = ::write(signal_socket[0], &byte, 1);
}

// Plays the modules as the settings say until the application quits; its exit status.
int Play(const sim::Settings& settings, QCoreApplication& application) {
  try {
    sim::ModuleSimulator simulator(settings.ports);
    simulator.SetInputs(settings.inputs);
    simulator.SetAlarmBehaviour(settings.behaviour);
    if (settings.jig) simulator.PlaceOnJig(*settings.jig);
    if (!settings.script.empty()) simulator.RunScript(settings.script);

    std::cout << "alarm module: " << simulator.AlarmPath() << "\n"
              << "relay module: " << simulator.RelayPath() << std::endl;

    if (settings.headless) {
      QTimer printer;
      const auto started = sim::Clock::now();
      QObject::connect(&printer, &QTimer::timeout, [&] {
        for (const auto& t : simulator.TakeTraffic()) {
          std::printf("%12.3f ms  %s %s %02X\n",
                      std::chrono::duration<double, std::milli>(t.at - started).count(),
                      t.line == sim::Line::kAlarm ? "alarm" : "relay",
                      t.direction == sim::Direction::kToModule ? "<-" : "->", t.byte);
        }
        std::fflush(stdout);
      });
      printer.start(100);
      return application.exec();
    }
    sim::SimulatorWindow window(simulator);
    window.show();
    return application.exec();
  } catch (const std::exception& error) {
    std::cerr << kName << ": " << error.what() << std::endl;
    return 1;
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication::setApplicationName(kName);
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  sim::CommandLine line;
  if (!line.parser.parse(arguments)) return Mistake(line.parser.errorText());
  if (line.parser.isSet(line.help) || line.parser.isSet("help-all")) {
    QString text = line.parser.helpText();
    text.replace("<executable_name>", kName);
    std::fputs(qPrintable(text), stdout);
    return 0;
  }
  if (!line.parser.positionalArguments().isEmpty()) {
    return Mistake("unexpected argument '" + line.parser.positionalArguments().front() + "'");
  }
  const auto settings = sim::ReadSettings(line);
  if (!settings) return Mistake(settings.error().text);

  // Without a window no display is needed at all.
  if (!settings->headless) {
    if (const auto missing = kovit::appkit::MissingDisplay()) {
      return Mistake(*missing + ", or use --headless");
    }
  }
  std::unique_ptr<QCoreApplication> application;
  if (settings->headless) {
    application = std::make_unique<QCoreApplication>(argc, argv);
  } else {
    application = std::make_unique<QApplication>(argc, argv);
  }
  application->setApplicationName(kName);

  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_socket) != 0) return 1;
  QSocketNotifier stop_request(signal_socket[1], QSocketNotifier::Read);
  QObject::connect(&stop_request, &QSocketNotifier::activated, application.get(),
                   &QCoreApplication::quit);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT})
    std::signal(signal, OnSignal);

  return Play(*settings, *application);
}
