/*
 * Maps relays to the inputs they drive, predicts what the inputs read for a relay pattern, and
 * reads that map from a text file. ReadWiringFile loads the bytes and hands them to ParseWiring,
 * which starts from the default wiring and changes it line by line, stopping at the first error.
 * Relays and inputs count from 1 and sit at index number - 1. A wiring that parses drives each
 * input from exactly one relay.
 */
#include "record/wiring.h"

#include <QDir>
#include <QFile>
#include <sstream>
#include <vector>

namespace kovit::record {

Wiring::Wiring() {
  for (int k = 1; k <= protocol::kChannels; ++k) input_of_[k - 1] = k;
}

// The map is stored by relay, so this searches it backwards; if Connect gave two relays the same
// input, the lower relay is returned.
int Wiring::RelayOf(int input) const {
  for (int relay = 1; relay <= protocol::kChannels; ++relay) {
    if (InputOf(relay) == input) return relay;
  }
  return 0;
}

// Inversion counts too: one inverted input makes the wiring differ from the default even with
// every relay on its own input.
bool Wiring::IsDefault() const {
  return *this == Wiring();
}

std::uint8_t Wiring::Expected(std::uint8_t relays) const {
  std::uint8_t inputs = 0;
  for (int input = 1; input <= protocol::kChannels; ++input) {
    const int relay = RelayOf(input);
    const bool closed = relay != 0 && protocol::TestBit(relays, relay - 1);
    // With input 3 inverted, its relay off gives false != true and sets the bit; relay on leaves
    // it clear. An input without a relay counts as open.
    if (closed != Inverted(input)) protocol::SetBit(inputs, input - 1);
  }
  return inputs;
}

namespace {

// A channel number 1..8 written in decimal, or nothing.
std::optional<int> Channel(const std::string& word) {
  // Exactly one character, so "03" and "12" are refused; this needs kChannels to stay a single
  // digit.
  if (word.size() != 1 || word[0] < '1' || word[0] > '0' + protocol::kChannels) return {};
  return word[0] - '0';
}

}  // namespace

QString Describe(const WiringError& error) {
  // The reason goes in last, so a '%' in a word quoted from the file is not taken for a
  // placeholder.
  return QString("line %1: %2").arg(error.line).arg(QString::fromStdString(error.reason));
}

Expected<Wiring, WiringError> ParseWiring(const std::string& file) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Left in place, the mark would stick to the first word and "relay" would not match.
  const std::string_view text =
      std::string_view(file).starts_with(kByteOrderMark) ? std::string_view(file).substr(3) : file;
  Wiring wiring;
  // 0 means not seen yet, as line numbers start at 1.
  std::array<int, protocol::kChannels> named_on_line{};  // line that named each relay
  std::array<int, protocol::kChannels> input_line{};     // line that wired each input
  std::istringstream lines{std::string(text)};
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // Without a '#', find gives npos and substr keeps the whole line.
    std::istringstream words(line.substr(0, line.find('#')));
    std::vector<std::string> w;
    // Splitting on whitespace also drops the carriage return of a Windows line ending.
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    const auto fail = [&](std::string reason) { return WiringError{number, std::move(reason)}; };
    // The size is tested first, so the words indexed after it exist.
    if (w.size() < 4 || w.size() > 5 || w[0] != "relay" || w[2] != "input" ||
        (w.size() == 5 && w[4] != "inverted")) {
      return fail("expected 'relay R input I' or 'relay R input I inverted'");
    }
    const auto relay = Channel(w[1]);
    const auto input = Channel(w[3]);
    if (!relay) return fail("'" + w[1] + "' is no relay (1 to 8)");
    if (!input) return fail("'" + w[3] + "' is no input (1 to 8)");
    if (named_on_line[*relay - 1] != 0) {
      return fail("relay " + w[1] + " was already wired on line " +
                  std::to_string(named_on_line[*relay - 1]));
    }
    if (input_line[*input - 1] != 0) {
      return fail("input " + w[3] + " is already driven on line " +
                  std::to_string(input_line[*input - 1]));
    }
    named_on_line[*relay - 1] = number;
    input_line[*input - 1] = number;
    wiring.Connect(*relay, *input);
    wiring.SetInverted(*input, w.size() == 5);
  }
  // Relays left to their own inputs must not land on an input another line took.
  for (int relay = 1; relay <= protocol::kChannels; ++relay) {
    if (named_on_line[relay - 1] != 0) continue;
    // Checked after the last line, since a later one may move the relay: "relay 1 input 2" alone
    // fails because relay 2 still drives input 2, but adding "relay 2 input 1" makes a valid swap.
    if (input_line[relay - 1] != 0) {
      return WiringError{input_line[relay - 1], "input " + std::to_string(relay) +
                                                    " is also relay " + std::to_string(relay) +
                                                    "'s own: wire relay " + std::to_string(relay) +
                                                    " elsewhere too"};
    }
  }
  return wiring;
}

Expected<Wiring> ReadWiringFile(const QString& path) {
  const QString shown = QDir::toNativeSeparators(path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return Error{"cannot read the wiring file " + shown + ": " + file.errorString()};
  }
  const QByteArray text = file.readAll();
  // readAll returns whatever it got, so only error() tells a failed read from a short file.
  if (file.error() != QFileDevice::NoError) {
    return Error{"cannot read the wiring file " + shown + ": " + file.errorString()};
  }
  const auto parsed = ParseWiring(text.toStdString());
  if (!parsed) return Error{shown + ": " + Describe(parsed.error())};
  return *parsed;
}

}  // namespace kovit::record
