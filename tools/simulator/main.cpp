// The module simulator on its own: plays the alarm and relay modules on two
// pseudo-terminals it creates (or on real ports wired with null-modem cables) so that a
// tester, this one or any other, can be pointed at them.
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "tools/simulator/module_simulator.h"
#include "tools/simulator/simulator_window.h"

namespace sim = kovit::simulator;

namespace {

constexpr const char* kName = "kovit-simulator";

int Mistake(const QString& what) {
  std::fprintf(stderr, "%s: %s\n", kName, qPrintable(what));
  return 2;
}

// A whole number in [low, high], decimal or 0x hex, or nothing.
std::optional<long long> NumberIn(const QString& text, long long low, long long high) {
  bool ok = false;
  const long long value = text.trimmed().toLongLong(&ok, 0);
  if (!ok || value < low || value > high) return std::nullopt;
  return value;
}

// SIGINT and SIGTERM end the event loop through a socket, so that the simulator's
// destructor runs and removes the links it made.
int signal_socket[2] = {-1, -1};
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] auto ignored = ::write(signal_socket[0], &byte, 1);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication::setApplicationName(kName);
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  QCommandLineParser parser;
  parser.setApplicationDescription("Plays the KOVIT alarm and relay modules on serial lines.");
  const QCommandLineOption help = parser.addHelpOption();
  QCommandLineOption alarm_port("alarm-port", "Real serial port for the alarm module.", "device");
  QCommandLineOption relay_port("relay-port", "Real serial port for the relay module.", "device");
  QCommandLineOption inputs("inputs", "Initial alarm inputs, 0 to 255 (e.g. 0x05).", "byte", "0");
  QCommandLineOption script("script", "File of 'milliseconds inputs' lines to play.", "file");
  QCommandLineOption delay("reply-delay", "Delay before each reply, 0 to 10000 ms.", "ms", "0");
  QCommandLineOption silent("silent", "The alarm module never answers.");
  QCommandLineOption extra("extra-replies", "Send each reply this many more times, 0 to 1000.", "n",
                           "0");
  QCommandLineOption flip("flip", "Inputs flipped by this mask after each reply, 0 to 255.", "mask",
                          "0");
  QCommandLineOption garbage("garbage", "Bytes sent after each reply (e.g. 0x0A,0x11).", "bytes");
  QCommandLineOption headless("headless", "No window: print the traffic to standard output.");
  parser.addOptions(
      {alarm_port, relay_port, inputs, script, delay, silent, extra, flip, garbage, headless});

  if (!parser.parse(arguments)) return Mistake(parser.errorText());
  if (parser.isSet(help)) {
    QString text = parser.helpText();
    text.replace("<executable_name>", kName);
    std::fputs(qPrintable(text), stdout);
    return 0;
  }
  if (!parser.positionalArguments().isEmpty()) {
    return Mistake("unexpected argument '" + parser.positionalArguments().front() + "'");
  }

  const auto initial = NumberIn(parser.value(inputs), 0, 255);
  if (!initial)
    return Mistake("--inputs must be a number from 0 to 255, not '" + parser.value(inputs) + "'");
  const auto delay_ms = NumberIn(parser.value(delay), 0, 10000);
  if (!delay_ms)
    return Mistake(
        "--reply-delay must be a number of milliseconds from 0 to 10000, "
        "not '" +
        parser.value(delay) + "'");
  const auto extras = NumberIn(parser.value(extra), 0, 1000);
  if (!extras)
    return Mistake("--extra-replies must be a number from 0 to 1000, not '" + parser.value(extra) +
                   "'");
  const auto flip_mask = NumberIn(parser.value(flip), 0, 255);
  if (!flip_mask)
    return Mistake("--flip must be a number from 0 to 255, not '" + parser.value(flip) + "'");
  sim::AlarmBehaviour behaviour;
  behaviour.reply_delay = std::chrono::milliseconds(*delay_ms);
  behaviour.silent = parser.isSet(silent);
  behaviour.extra_replies = static_cast<int>(*extras);
  behaviour.flip_after_reply = static_cast<std::uint8_t>(*flip_mask);
  for (const QString& byte : parser.value(garbage).split(',', Qt::SkipEmptyParts)) {
    const auto value = NumberIn(byte, 0, 255);
    if (!value) return Mistake("--garbage takes bytes from 0 to 255, not '" + byte + "'");
    behaviour.garbage.push_back(static_cast<std::uint8_t>(*value));
  }
  std::vector<sim::ScriptStep> steps;
  if (parser.isSet(script)) {
    const std::string path = parser.value(script).toStdString();
    std::ifstream file(path);
    if (!file) {
      return Mistake(QString("cannot read the script %1: %2")
                         .arg(QString::fromStdString(path), std::strerror(errno)));
    }
    std::ostringstream text;
    text << file.rdbuf();
    try {
      steps = sim::ParseScript(text.str());
    } catch (const std::invalid_argument& error) {
      return Mistake(QString::fromStdString(path + ": " + error.what()));
    }
  }

  // Without a window no display is needed at all.
  std::unique_ptr<QCoreApplication> application;
  if (parser.isSet(headless)) {
    application = std::make_unique<QCoreApplication>(argc, argv);
  } else {
    application = std::make_unique<QApplication>(argc, argv);
  }
  application->setApplicationName(kName);

  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_socket) != 0) return 1;
  QSocketNotifier stop_request(signal_socket[1], QSocketNotifier::Read);
  QObject::connect(&stop_request, &QSocketNotifier::activated, application.get(),
                   &QCoreApplication::quit);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  try {
    sim::ModuleSimulator simulator(
        {parser.value(alarm_port).toStdString(), parser.value(relay_port).toStdString()});
    simulator.SetInputs(static_cast<std::uint8_t>(*initial));
    simulator.SetAlarmBehaviour(behaviour);
    if (!steps.empty()) simulator.RunScript(steps);

    std::cout << "alarm module: " << simulator.AlarmPath() << "\n"
              << "relay module: " << simulator.RelayPath() << std::endl;

    if (parser.isSet(headless)) {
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
      return application->exec();
    }
    sim::SimulatorWindow window(simulator);
    window.show();
    return application->exec();
  } catch (const std::exception& error) {
    std::cerr << kName << ": " << error.what() << std::endl;
    return 1;
  }
}
