/*
 * Turns a parsed command line into the Settings a simulator is started with, or into one line of
 * text about the first value it refuses. ReadSettings calls a reader for the inputs, the alarm
 * behaviour, the script and the jig in turn, and these lean on small text parsers that return
 * nothing when a word does not fit. The readers add the option's name and the allowed range to
 * make an Error, which the callers hand up unchanged. The parser must have processed the arguments
 * before ReadSettings is called, since nothing here does it.
 */
#include "tools/simulator/options.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include <QRegularExpression>

#include "record/wiring.h"

namespace kovit::simulator {

namespace {

// Gives a plain Error, which converts to whichever Expected the calling reader returns.
Error Mistake(const QString& text) {
  return Error{text};
}

// A whole number in [low, high], decimal or 0x hex, or nothing. A leading 0 is decimal:
// an operator's "010" is ten.
std::optional<long long> NumberIn(const QString& text, long long low, long long high) {
  const QString word = text.trimmed();
  bool ok = false;
  const bool hex = word.startsWith("0x", Qt::CaseInsensitive);
  // The prefix is cut off before the base 16 read: "0x1F" becomes "1F", then 31. Base 10 is named
  // outright because base 0 would take "010" as octal 8.
  const long long value = hex ? word.mid(2).toLongLong(&ok, 16) : word.toLongLong(&ok, 10);
  // toLongLong accepts signs itself, so they are refused by hand: a '+' anywhere, and a '-' at the
  // start or just after the prefix, where "0x-5" would otherwise read as -5. A number too big for
  // long long leaves `ok` false and is refused as well.
  if (!ok || word.contains('+') || word.mid(hex ? 2 : 0).startsWith('-') || value < low ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

// An option's number, `unit` naming what it counts ("" for a plain number).
Expected<long long> Number(const CommandLine& line, const QCommandLineOption& option, long long low,
                           long long high, const char* unit = "") {
  // When the option was not given this is its declared default, which then passes the same range
  // check as typed text. An option without a default gives empty text, which is not a number, so
  // callers must ask isSet first.
  const QString text = line.parser.value(option);
  if (const auto value = NumberIn(text, low, high)) return *value;
  // The user's text goes in last: a "%3" typed by the user would otherwise be filled in by a later
  // arg.
  return Mistake(QString("--%1 must be a number%2 from %3 to %4, not '%5'")
                     .arg(option.names().front(), unit[0] ? QString(" of ") + unit : QString())
                     .arg(low)
                     .arg(high)
                     .arg(text));
}

// Takes whole milliseconds from 0 to `most` and widens them to microseconds, so 8 becomes 8000.
// Decimals are refused here; DecimalMilliseconds is the one that reads them.
Expected<std::chrono::microseconds> Milliseconds(const CommandLine& line,
                                                 const QCommandLineOption& option, long long most) {
  const auto ms = Number(line, option, 0, most, "milliseconds");
  if (!ms) return ms.error();
  return std::chrono::microseconds(std::chrono::milliseconds(*ms));
}

// "CH:VALUE" with CH a channel 1..8 and VALUE in [low, high].
std::optional<std::pair<int, long long>> ChannelAndNumber(const QString& text, long long low,
                                                          long long high) {
  // "5:12" gives {5, 12}. "5:1:2" has three parts and is refused by the count, while "5:" has two
  // and fails as a number.
  const QStringList parts = text.split(':');
  if (parts.size() != 2) return std::nullopt;
  const auto channel = NumberIn(parts[0], 1, protocol::kChannels);
  const auto value = NumberIn(parts[1], low, high);
  if (!channel || !value) return std::nullopt;
  return std::pair{static_cast<int>(*channel), *value};
}

// Milliseconds with up to three decimals ("0.4", "12", "0.025"), from 0 to `most`.
std::optional<std::chrono::microseconds> DecimalMilliseconds(const QString& text, long long most) {
  // Nine digits at most before the point keep the multiplication by 1000 far from overflow. Signs,
  // ".5" and "5." do not match.
  static const QRegularExpression kDecimal("^(\\d{1,9})(?:\\.(\\d{1,3}))?$");
  const auto match = kDecimal.match(text.trimmed());
  if (!match.hasMatch()) return std::nullopt;
  const long long whole = match.captured(1).toLongLong();
  // Padding on the right turns the decimals into thousandths: "4" becomes "400", so "0.4" is 400
  // microseconds, while "025" stays 25. With no decimals the padding gives "000", which is 0.
  const long long thousandths = match.captured(2).leftJustified(3, '0').toLongLong();
  // The limit itself is allowed but nothing above it: with `most` 1000, "1000.000" passes and
  // "1000.001" does not.
  if (whole > most || (whole == most && thousandths > 0)) return std::nullopt;
  return std::chrono::microseconds(whole * 1000 + thousandths);
}

// "CH:SD": a relay 1..8 and the standard deviation of its switching time.
std::optional<JigSettings::Scatter> ScatterOf(const QString& text) {
  const QStringList parts = text.split(':');
  if (parts.size() != 2) return std::nullopt;
  const auto relay = NumberIn(parts[0], 1, protocol::kChannels);
  const auto deviation = DecimalMilliseconds(parts[1], 1000);
  if (!relay || !deviation) return std::nullopt;
  return JigSettings::Scatter{static_cast<int>(*relay), *deviation};
}

// "CH:MS@OPS": a relay 1..8, slower by MS for each operation after OPS.
std::optional<JigSettings::Wear> WearOf(const QString& text) {
  const QStringList parts = text.split(':');
  if (parts.size() != 2) return std::nullopt;
  // The second split works on what follows the colon: "5:0.05@2000" gives "5" and "0.05@2000",
  // then "0.05" and "2000", so relay 5 is slower by 50 microseconds per operation after 2000.
  const QStringList slower = parts[1].split('@');
  if (slower.size() != 2) return std::nullopt;
  const auto relay = NumberIn(parts[0], 1, protocol::kChannels);
  const auto per_operation = DecimalMilliseconds(slower[0], 1000);
  const auto after = NumberIn(slower[1], 0, 1000000000);
  if (!relay || !per_operation || !after) return std::nullopt;
  return JigSettings::Wear{static_cast<int>(*relay), *per_operation,
                           static_cast<std::uint64_t>(*after)};
}

// "A,B": two different channels 1..8.
std::optional<std::pair<int, int>> TwoChannels(const QString& text) {
  const QStringList parts = text.split(',');
  if (parts.size() != 2) return std::nullopt;
  const auto a = NumberIn(parts[0], 1, protocol::kChannels);
  const auto b = NumberIn(parts[1], 1, protocol::kChannels);
  // The channels are compared as numbers rather than as text, so "3,0x3" is refused as the same
  // channel twice.
  if (!a || !b || *a == *b) return std::nullopt;
  return std::pair{static_cast<int>(*a), static_cast<int>(*b)};
}

// The file's text, or what kept it from being read.
Expected<std::string> ReadFile(const std::string& path) {
  // On Linux a folder opens as an ifstream without an error and fails only when read, so it has to
  // be caught before the open. A path that does not exist is no folder and falls through to the
  // open below.
  if (std::filesystem::is_directory(path)) {
    return Mistake(QString("%1 is a folder, not a file").arg(QString::fromStdString(path)));
  }
  std::ifstream file(path);
  if (!file) {
    return Mistake(
        QString("cannot read %1: %2").arg(QString::fromStdString(path), std::strerror(errno)));
  }
  std::ostringstream text;
  // An empty file copies nothing and sets the fail bit on `text`. The bit is not looked at, so the
  // result is an empty string, not an error.
  text << file.rdbuf();
  return text.str();
}

// Reads the comma-separated bytes in the order typed, repeats included. Empty pieces are skipped,
// so "0x0A,,0x11" is two bytes, and without the option the result is an empty list.
Expected<std::vector<std::uint8_t>> ReadGarbage(const CommandLine& line) {
  std::vector<std::uint8_t> bytes;
  for (const QString& byte : line.parser.value(line.garbage).split(',', Qt::SkipEmptyParts)) {
    const auto value = NumberIn(byte, 0, 255);
    if (!value) return Mistake("--garbage takes bytes from 0 to 255, not '" + byte + "'");
    bytes.push_back(static_cast<std::uint8_t>(*value));
  }
  return bytes;
}

// The delay is overwritten even when --reply-delay is not given: its default of 0 then replaces
// the two byte times that AlarmBehaviour starts with.
Expected<AlarmBehaviour> ReadBehaviour(const CommandLine& line) {
  AlarmBehaviour behaviour;
  const auto delay = Milliseconds(line, line.delay, 10000);
  if (!delay) return delay.error();
  const auto extras = Number(line, line.extra, 0, 1000);
  if (!extras) return extras.error();
  const auto flip = Number(line, line.flip, 0, 255);
  if (!flip) return flip.error();
  const auto garbage = ReadGarbage(line);
  if (!garbage) return garbage.error();
  behaviour.reply_delay = *delay;
  behaviour.silent = line.parser.isSet(line.silent);
  behaviour.extra_replies = static_cast<int>(*extras);
  behaviour.flip_after_reply = static_cast<std::uint8_t>(*flip);
  behaviour.garbage = *garbage;
  behaviour.echo = line.parser.isSet(line.echo);
  // The option has no default, so it is read only when given. That keeps an explicit 0, a limit of
  // no polls, apart from an empty value, which means no limit.
  if (line.parser.isSet(line.answer_polls)) {
    const auto polls = Number(line, line.answer_polls, 0, 1000000000);
    if (!polls) return polls.error();
    behaviour.answer_polls = static_cast<std::size_t>(*polls);
  }
  return behaviour;
}

Expected<std::vector<ScriptStep>> ReadScript(const CommandLine& line) {
  // No script is an ordinary case: an empty list of steps, not an error.
  if (!line.parser.isSet(line.script)) return std::vector<ScriptStep>{};
  const std::string path = line.parser.value(line.script).toStdString();
  const auto text = ReadFile(path);
  if (!text) return Mistake("cannot use the script: " + text.error().text);
  // ParseScript reports mistakes by throwing, the other readers by returning. The exception is
  // turned into an Error here, with the file's path in front, so callers have one kind of failure
  // to handle.
  try {
    return ParseScript(*text);
  } catch (const std::invalid_argument& error) {
    return Mistake(QString::fromStdString(path + ": " + error.what()));
  }
}

// Without the option this is a default-made Wiring. ParseWiring returns its error instead of
// throwing it, so no try block is needed as in ReadScript.
Expected<record::Wiring> ReadWiring(const CommandLine& line) {
  if (!line.parser.isSet(line.wiring)) return record::Wiring{};
  const std::string path = line.parser.value(line.wiring).toStdString();
  const auto text = ReadFile(path);
  if (!text) return Mistake("cannot use the wiring: " + text.error().text);
  const auto parsed = record::ParseWiring(*text);
  if (!parsed) {
    return Mistake(QString::fromStdString(path) + ": " + record::Describe(parsed.error()));
  }
  return *parsed;
}

// The jig's faults, each option's values in turn.
Expected<JigSettings> ReadFaults(const CommandLine& line, JigSettings settings) {
  const QCommandLineParser& p = line.parser;
  // values() gives every use of a repeated option in the order typed, so several faults of one
  // kind can be set. Repeats are kept as they come.
  for (const QString& value : p.values(line.stuck)) {
    const auto fault = ChannelAndNumber(value, 0, 1);
    if (!fault) return Mistake("--stuck takes CH:0 or CH:1 with CH 1 to 8, not '" + value + "'");
    settings.stuck.emplace_back(fault->first, fault->second == 1);
  }
  // Bridges and swaps are written alike, so one loop reads both; the table pairs each option with
  // the list its channels go to.
  for (const auto& [option, faults] :
       {std::pair{&line.bridge, &settings.bridged}, std::pair{&line.swap, &settings.swapped}}) {
    for (const QString& value : p.values(*option)) {
      const auto pair = TwoChannels(value);
      if (!pair) {
        // Both texts are filled in by one arg call, which does not scan what it has inserted, so a
        // "%1" in the user's value stays as typed.
        return Mistake(QString("--%1 takes two different channels A,B from 1 to 8, not '%2'")
                           .arg(option->names().front(), value));
      }
      faults->push_back(*pair);
    }
  }
  for (const QString& value : p.values(line.slow)) {
    const auto fault = ChannelAndNumber(value, 0, 10000);
    if (!fault) {
      return Mistake("--slow takes CH:MS with CH 1 to 8 and MS 0 to 10000, not '" + value + "'");
    }
    settings.slow.emplace_back(fault->first, std::chrono::milliseconds(fault->second));
  }
  for (const QString& value : p.values(line.chatter)) {
    const auto channel = NumberIn(value, 1, protocol::kChannels);
    if (!channel) return Mistake("--chatter takes a channel from 1 to 8, not '" + value + "'");
    settings.chattering.push_back(static_cast<int>(*channel));
  }
  return settings;
}

// How the jig's relays scatter and wear, and the seed of the scatter.
Expected<JigSettings> ReadAgeing(const CommandLine& line, JigSettings settings) {
  const QCommandLineParser& p = line.parser;
  for (const QString& value : p.values(line.scatter)) {
    const auto scatter = ScatterOf(value);
    if (!scatter) {
      return Mistake("--scatter takes CH:SD with CH 1 to 8 and SD 0 to 1000 ms, not '" + value +
                     "'");
    }
    settings.scatter.push_back(*scatter);
  }
  for (const QString& value : p.values(line.wear)) {
    const auto wear = WearOf(value);
    if (!wear) {
      return Mistake(
          "--wear takes CH:MS@OPS with CH 1 to 8, MS 0 to 1000 and OPS 0 to 1000000000, not '" +
          value + "'");
    }
    settings.wear.push_back(*wear);
  }
  // The upper limit of 10^18 fits a signed long long, whose largest value is about 9.2 * 10^18.
  // Without --seed the default of 1 is used, so such runs share a seed.
  const auto seed = Number(line, line.seed, 0, 1000000000000000000);
  if (!seed) return seed.error();
  settings.seed = static_cast<std::uint64_t>(*seed);
  return settings;
}

// The jig the modules sit on, if any.
Expected<std::optional<JigSettings>> ReadJig(const CommandLine& line) {
  const QCommandLineParser& p = line.parser;
  // isSet is true only for what was typed, so the default of --seed does not count as asking for a
  // jig.
  const bool jig_option_set = p.isSet(line.wiring) || p.isSet(line.stuck) || p.isSet(line.bridge) ||
                              p.isSet(line.swap) || p.isSet(line.slow) || p.isSet(line.chatter) ||
                              p.isSet(line.scatter) || p.isSet(line.wear) || p.isSet(line.seed);
  if (!p.isSet(line.jig)) {
    if (jig_option_set) return Mistake("the jig's options need --jig");
    return std::optional<JigSettings>{};
  }
  JigSettings settings;
  const auto wiring = ReadWiring(line);
  if (!wiring) return wiring.error();
  settings.wiring = *wiring;
  // These point into `settings`, so the times must be stored before it is moved away below.
  const std::pair<const QCommandLineOption*, std::chrono::microseconds*> times[] = {
      {&line.operate, &settings.operate},
      {&line.release, &settings.release},
      {&line.bounce, &settings.bounce}};
  for (const auto& [option, time] : times) {
    // The option's address picks the limit: 100 ms for the bounce, 1000 ms for the operate and
    // release times.
    const auto read = Milliseconds(line, *option, option == &line.bounce ? 100 : 1000);
    if (!read) return read.error();
    *time = *read;
  }
  // The settings are moved through both readers, which return them with their own parts added.
  // From here on `settings` is moved from and must not be read.
  auto faulty = ReadFaults(line, std::move(settings));
  if (!faulty) return faulty.error();
  auto ageing = ReadAgeing(line, std::move(*faulty));
  if (!ageing) return ageing.error();
  return std::optional<JigSettings>(std::move(*ageing));
}

}  // namespace

CommandLine::CommandLine() : help(parser.addHelpOption()) {
  parser.setApplicationDescription("Plays the KOVIT alarm and relay modules on serial lines.");
  // An option left out of this list is unknown to the parser: typing it is an error, and asking
  // for its value gives empty text. A new member of CommandLine has to be added here too.
  parser.addOptions({alarm_port, relay_port, inputs, script,   delay,        silent, extra,
                     flip,       garbage,    echo,   headless, answer_polls, jig,    wiring,
                     operate,    release,    bounce, stuck,    bridge,       swap,   slow,
                     chatter,    scatter,    wear,   seed});
}

// The checks run in a fixed order, so with several mistakes the first in the order inputs,
// behaviour, script, jig is reported. The result is filled in after all of them have passed.
Expected<Settings> ReadSettings(const CommandLine& line) {
  Settings settings;
  const auto inputs = Number(line, line.inputs, 0, 255);
  if (!inputs) return inputs.error();
  const auto behaviour = ReadBehaviour(line);
  if (!behaviour) return behaviour.error();
  auto script = ReadScript(line);
  if (!script) return script.error();
  auto jig = ReadJig(line);
  if (!jig) return jig.error();
  // The device names are passed on unchecked; an empty one asks ModuleSimulator for a
  // pseudo-terminal.
  settings.ports = {line.parser.value(line.alarm_port).toStdString(),
                    line.parser.value(line.relay_port).toStdString()};
  settings.inputs = static_cast<std::uint8_t>(*inputs);
  settings.behaviour = *behaviour;
  settings.script = std::move(*script);
  settings.jig = std::move(*jig);
  settings.headless = line.parser.isSet(line.headless);
  return settings;
}

}  // namespace kovit::simulator
