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
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "appkit/application_setup.h"
#include "tools/simulator/module_simulator.h"
#include "tools/simulator/simulator_window.h"

namespace sim = kovit::simulator;

namespace {

constexpr const char* kName = "kovit-simulator";

int Mistake(const QString& what) {
  std::fprintf(stderr, "%s: %s\n", kName, qPrintable(what));
  return 2;
}

// A whole number in [low, high], decimal or 0x hex, or nothing. A leading 0 is decimal:
// an operator's "010" is ten.
std::optional<long long> NumberIn(const QString& text, long long low, long long high) {
  const QString word = text.trimmed();
  bool ok = false;
  const bool hex = word.startsWith("0x", Qt::CaseInsensitive);
  const long long value = hex ? word.mid(2).toLongLong(&ok, 16) : word.toLongLong(&ok, 10);
  if (!ok || word.contains('+') || word.mid(hex ? 2 : 0).startsWith('-') || value < low ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

// "CH:VALUE" with CH a channel 1..8 and VALUE in [low, high].
std::optional<std::pair<int, long long>> ChannelAndNumber(const QString& text, long long low,
                                                          long long high) {
  const QStringList parts = text.split(':');
  if (parts.size() != 2) return std::nullopt;
  const auto channel = NumberIn(parts[0], 1, kovit::protocol::kChannels);
  const auto value = NumberIn(parts[1], low, high);
  if (!channel || !value) return std::nullopt;
  return std::pair{static_cast<int>(*channel), *value};
}

// "A,B": two different channels 1..8.
std::optional<std::pair<int, int>> TwoChannels(const QString& text) {
  const QStringList parts = text.split(',');
  if (parts.size() != 2) return std::nullopt;
  const auto a = NumberIn(parts[0], 1, kovit::protocol::kChannels);
  const auto b = NumberIn(parts[1], 1, kovit::protocol::kChannels);
  if (!a || !b || *a == *b) return std::nullopt;
  return std::pair{static_cast<int>(*a), static_cast<int>(*b)};
}

// The file's text, or what kept it from being read.
std::optional<std::string> ReadFile(const std::string& path, QString& why) {
  if (std::filesystem::is_directory(path)) {
    why = QString("%1 is a folder, not a file").arg(QString::fromStdString(path));
    return std::nullopt;
  }
  std::ifstream file(path);
  if (!file) {
    why = QString("cannot read %1: %2").arg(QString::fromStdString(path), std::strerror(errno));
    return std::nullopt;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Every signal that ends the simulator and can be caught ends the event loop through a
// socket, so that the simulator's destructor runs and removes the links it made.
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
  QCommandLineOption answer_polls("answer-polls",
                                  "The alarm module stops answering after this many polls.", "n");
  QCommandLineOption jig("jig", "The modules sit on a production jig: each relay drives an input.");
  QCommandLineOption wiring("wiring", "The jig's wiring file (default: relay k drives input k).",
                            "file");
  QCommandLineOption operate("operate", "Relay operate time on the jig, 0 to 1000 ms.", "ms", "8");
  QCommandLineOption release("release", "Relay release time on the jig, 0 to 1000 ms.", "ms", "4");
  QCommandLineOption bounce("bounce", "Contact bounce after each move on the jig, 0 to 100 ms.",
                            "ms", "0");
  QCommandLineOption stuck("stuck", "Fault on the jig: input CH stuck at 0 or 1.", "CH:0|1");
  QCommandLineOption bridge("bridge", "Fault on the jig: inputs A and B bridged (wired-OR).",
                            "A,B");
  QCommandLineOption swap("swap", "Fault on the jig: inputs A and B swapped.", "A,B");
  QCommandLineOption slow("slow", "Fault on the jig: relay CH operates and releases in MS.",
                          "CH:MS");
  QCommandLineOption chatter("chatter", "Fault on the jig: input CH chatters while closed.", "CH");
  parser.addOptions({alarm_port, relay_port, inputs,   script,       delay, silent, extra,
                     flip,       garbage,    headless, answer_polls, jig,   wiring, operate,
                     release,    bounce,     stuck,    bridge,       swap,  slow,   chatter});

  if (!parser.parse(arguments)) return Mistake(parser.errorText());
  if (parser.isSet(help) || parser.isSet("help-all")) {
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
  if (parser.isSet(answer_polls)) {
    const auto polls = NumberIn(parser.value(answer_polls), 0, 1000000000);
    if (!polls) {
      return Mistake("--answer-polls must be a number from 0 to 1000000000, not '" +
                     parser.value(answer_polls) + "'");
    }
    behaviour.answer_polls = static_cast<std::size_t>(*polls);
  }
  std::vector<sim::ScriptStep> steps;
  if (parser.isSet(script)) {
    const std::string path = parser.value(script).toStdString();
    QString why;
    const auto text = ReadFile(path, why);
    if (!text) return Mistake("cannot use the script: " + why);
    try {
      steps = sim::ParseScript(*text);
    } catch (const std::invalid_argument& error) {
      return Mistake(QString::fromStdString(path + ": " + error.what()));
    }
  }

  std::optional<sim::JigSettings> jig_settings;
  const bool jig_option_set = parser.isSet(wiring) || parser.isSet(stuck) || parser.isSet(bridge) ||
                              parser.isSet(swap) || parser.isSet(slow) || parser.isSet(chatter);
  if (jig_option_set && !parser.isSet(jig)) return Mistake("the jig's options need --jig");
  if (parser.isSet(jig)) {
    sim::JigSettings settings;
    if (parser.isSet(wiring)) {
      const std::string path = parser.value(wiring).toStdString();
      QString why;
      const auto text = ReadFile(path, why);
      if (!text) return Mistake("cannot use the wiring: " + why);
      const auto parsed = kovit::record::ParseWiring(*text);
      if (!parsed) {
        return Mistake(QString::fromStdString(path) + ": " +
                       kovit::record::Describe(parsed.error()));
      }
      settings.wiring = *parsed;
    }
    const std::pair<QCommandLineOption*, std::chrono::microseconds*> times[] = {
        {&operate, &settings.operate}, {&release, &settings.release}, {&bounce, &settings.bounce}};
    for (const auto& [option, time] : times) {
      const long long most = option == &bounce ? 100 : 1000;
      const auto ms = NumberIn(parser.value(*option), 0, most);
      if (!ms) {
        return Mistake(QString("--%1 must be a number of milliseconds from 0 to %2, not '%3'")
                           .arg(option->names().front())
                           .arg(most)
                           .arg(parser.value(*option)));
      }
      *time = std::chrono::milliseconds(*ms);
    }
    for (const QString& value : parser.values(stuck)) {
      const auto fault = ChannelAndNumber(value, 0, 1);
      if (!fault) return Mistake("--stuck takes CH:0 or CH:1 with CH 1 to 8, not '" + value + "'");
      settings.stuck.emplace_back(fault->first, fault->second == 1);
    }
    for (const auto& [option, faults] :
         {std::pair{&bridge, &settings.bridged}, std::pair{&swap, &settings.swapped}}) {
      for (const QString& value : parser.values(*option)) {
        const auto pair = TwoChannels(value);
        if (!pair) {
          return Mistake(QString("--%1 takes two different channels A,B from 1 to 8, not '%2'")
                             .arg(option->names().front(), value));
        }
        faults->push_back(*pair);
      }
    }
    for (const QString& value : parser.values(slow)) {
      const auto fault = ChannelAndNumber(value, 0, 10000);
      if (!fault) {
        return Mistake("--slow takes CH:MS with CH 1 to 8 and MS 0 to 10000, not '" + value + "'");
      }
      settings.slow.emplace_back(fault->first, std::chrono::milliseconds(fault->second));
    }
    for (const QString& value : parser.values(chatter)) {
      const auto channel = NumberIn(value, 1, kovit::protocol::kChannels);
      if (!channel) return Mistake("--chatter takes a channel from 1 to 8, not '" + value + "'");
      settings.chattering.push_back(static_cast<int>(*channel));
    }
    jig_settings = settings;
  }

  // Without a window no display is needed at all.
  if (!parser.isSet(headless)) {
    if (const auto missing = kovit::appkit::MissingDisplay()) {
      return Mistake(*missing + ", or use --headless");
    }
  }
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
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT})
    std::signal(signal, OnSignal);

  try {
    sim::ModuleSimulator simulator(
        {parser.value(alarm_port).toStdString(), parser.value(relay_port).toStdString()});
    simulator.SetInputs(static_cast<std::uint8_t>(*initial));
    simulator.SetAlarmBehaviour(behaviour);
    if (jig_settings) simulator.PlaceOnJig(*jig_settings);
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
