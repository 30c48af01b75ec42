// The module simulator on its own: plays the alarm and relay modules on two
// pseudo-terminals it creates (or on real ports wired with null-modem cables) so that a
// tester, this one or any other, can be pointed at them.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <iostream>

#include "tools/simulator/module_simulator.h"
#include "tools/simulator/simulator_window.h"

namespace sim = kovit::simulator;

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  application.setApplicationName("kovit-simulator");

  QCommandLineParser parser;
  parser.setApplicationDescription("Plays the KOVIT alarm and relay modules on serial lines.");
  parser.addHelpOption();
  QCommandLineOption alarm_port("alarm-port", "Real serial port for the alarm module.", "device");
  QCommandLineOption relay_port("relay-port", "Real serial port for the relay module.", "device");
  QCommandLineOption inputs("inputs", "Initial alarm inputs (e.g. 0x05).", "byte", "0");
  QCommandLineOption script("script", "File of 'milliseconds inputs' lines to play.", "file");
  QCommandLineOption delay("reply-delay", "Delay before each reply, in ms.", "ms", "0");
  QCommandLineOption silent("silent", "The alarm module never answers.");
  QCommandLineOption extra("extra-replies", "Send each reply this many more times.", "n", "0");
  QCommandLineOption garbage("garbage", "Bytes sent after each reply (e.g. 0x0A,0x11).", "bytes");
  QCommandLineOption headless("headless", "No window: print the traffic to standard output.");
  parser.addOptions(
      {alarm_port, relay_port, inputs, script, delay, silent, extra, garbage, headless});
  parser.process(application);

  try {
    sim::ModuleSimulator simulator(
        {parser.value(alarm_port).toStdString(), parser.value(relay_port).toStdString()});
    simulator.SetInputs(static_cast<std::uint8_t>(parser.value(inputs).toUInt(nullptr, 0)));
    sim::AlarmBehaviour behaviour;
    behaviour.reply_delay = std::chrono::milliseconds(parser.value(delay).toInt());
    behaviour.silent = parser.isSet(silent);
    behaviour.extra_replies = parser.value(extra).toInt();
    for (const QString& byte : parser.value(garbage).split(',', Qt::SkipEmptyParts)) {
      behaviour.garbage.push_back(static_cast<std::uint8_t>(byte.toUInt(nullptr, 0)));
    }
    simulator.SetAlarmBehaviour(behaviour);
    if (parser.isSet(script)) {
      QFile file(parser.value(script));
      if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the script");
      simulator.RunScript(sim::ParseScript(file.readAll().toStdString()));
    }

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
      return application.exec();
    }
    sim::SimulatorWindow window(simulator);
    window.show();
    return application.exec();
  } catch (const std::exception& error) {
    std::cerr << "kovit-simulator: " << error.what() << std::endl;
    return 1;
  }
}
