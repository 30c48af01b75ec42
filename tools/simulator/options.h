/*
 * Declares the command line's options with their help texts and defaults, and the settings they
 * are turned into. The options are members, so code asks the parser about them by object and not
 * by repeating a name. A caller makes a CommandLine, lets its parser process the arguments, then
 * passes it to ReadSettings, which checks the values and returns a Settings or an Error.
 */
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <cstdint>
#include <optional>
#include <vector>

#include "record/expected.h"
#include "tools/simulator/jig.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::simulator {

// kovit-simulator's options, declared on their parser.
struct CommandLine {
  // Registers the options but parses nothing; processing the arguments is left to the caller.
  CommandLine();

  // Must stay declared ahead of `help`: members are made in this order, and `help` is made by a
  // call on the parser.
  QCommandLineParser parser;
  // The option addHelpOption returned, kept so that a caller can ask whether help was requested.
  QCommandLineOption help;
  QCommandLineOption alarm_port{"alarm-port", "Real serial port for the alarm module.", "device"};
  QCommandLineOption relay_port{"relay-port", "Real serial port for the relay module.", "device"};
  // Defaults are text and go through the same checks as typed values, so a default outside its
  // range would fail every run that leaves the option out.
  QCommandLineOption inputs{"inputs", "Initial alarm inputs, 0 to 255 (e.g. 0x05).", "byte", "0"};
  QCommandLineOption script{"script", "File of 'milliseconds inputs' lines to play.", "file"};
  QCommandLineOption delay{"reply-delay", "Delay before each reply, 0 to 10000 ms.", "ms", "0"};
  QCommandLineOption silent{"silent", "The alarm module never answers."};
  QCommandLineOption extra{"extra-replies", "Send each reply this many more times, 0 to 1000.", "n",
                           "0"};
  QCommandLineOption flip{"flip", "Inputs flipped by this mask after each reply, 0 to 255.", "mask",
                          "0"};
  QCommandLineOption garbage{"garbage", "Bytes sent after each reply (e.g. 0x0A,0x11).", "bytes"};
  QCommandLineOption echo{"echo",
                          "The alarm line sends back every byte it receives, as a two-wire "
                          "RS-485 converter does."};
  QCommandLineOption headless{"headless", "No window: print the traffic to standard output."};
  // Has no default on purpose: not given means no limit, which no number could say.
  QCommandLineOption answer_polls{"answer-polls",
                                  "The alarm module stops answering after this many polls.", "n"};
  QCommandLineOption jig{"jig", "The modules sit on a production jig: each relay drives an input."};
  QCommandLineOption wiring{"wiring", "The jig's wiring file (default: relay k drives input k).",
                            "file"};
  QCommandLineOption operate{"operate", "Relay operate time on the jig, 0 to 1000 ms.", "ms", "8"};
  QCommandLineOption release{"release", "Relay release time on the jig, 0 to 1000 ms.", "ms", "4"};
  QCommandLineOption bounce{"bounce", "Contact bounce after each move on the jig, 0 to 100 ms.",
                            "ms", "0"};
  // This and the other fault options may be given several times, one fault each.
  QCommandLineOption stuck{"stuck", "Fault on the jig: input CH stuck at 0 or 1.", "CH:0|1"};
  QCommandLineOption bridge{"bridge", "Fault on the jig: inputs A and B bridged (wired-OR).",
                            "A,B"};
  QCommandLineOption swap{"swap", "Fault on the jig: inputs A and B swapped.", "A,B"};
  QCommandLineOption slow{"slow", "Fault on the jig: relay CH operates and releases in MS.",
                          "CH:MS"};
  QCommandLineOption chatter{"chatter", "Fault on the jig: input CH chatters while closed.", "CH"};
  QCommandLineOption scatter{"scatter",
                             "Relay CH's switching time on the jig scatters normally with "
                             "standard deviation SD ms (e.g. 5:0.4).",
                             "CH:SD"};
  QCommandLineOption wear{"wear",
                          "Relay CH on the jig is MS ms slower for each operation after OPS "
                          "(e.g. 5:0.05@2000).",
                          "CH:MS@OPS"};
  QCommandLineOption seed{"seed", "Seed of the jig's scatter, so that a run replays.", "n", "1"};
};

// What the command line asks the simulator to play.
struct Settings {
  ModuleSimulator::Ports ports;
  std::uint8_t inputs = 0;
  AlarmBehaviour behaviour;
  std::vector<ScriptStep> script;
  // Empty unless --jig was given; the other jig options are no substitute for it.
  std::optional<JigSettings> jig;
  bool headless = false;
};

// The settings of a parsed command line, or the one line that says what is wrong with it.
Expected<Settings> ReadSettings(const CommandLine& line);

}  // namespace kovit::simulator
