/*
 * Holds which input each relay drives and predicts the input byte that a relay byte should
 * produce. A Wiring starts with relay k on input k, and ParseWiring lays the lines of a text over
 * that default, stopping at the first bad line with its number. Expected looks from the input
 * side, through RelayOf.
 */
#include "production/wiring.h"

#include <sstream>
#include <vector>

namespace kovit::production {

Wiring::Wiring() {
  for (int k = 1; k <= protocol::kChannels; ++k) input_of_[k - 1] = k;
}

// Searches the relays upwards, so the lowest wins if two share an input; 0 means no relay drives
// it.
int Wiring::RelayOf(int input) const {
  for (int relay = 1; relay <= protocol::kChannels; ++relay) {
    if (InputOf(relay) == input) return relay;
  }
  return 0;
}

bool Wiring::IsDefault() const {
  return *this == Wiring();
}

// An undriven input counts as open, and inversion flips either state. With the default wiring,
// relays 0x05 (1 and 3 closed) give inputs 0x05; with input 1 inverted they give 0x04.
std::uint8_t Wiring::Expected(std::uint8_t relays) const {
  std::uint8_t inputs = 0;
  for (int input = 1; input <= protocol::kChannels; ++input) {
    const int relay = RelayOf(input);
    const bool closed = relay != 0 && protocol::TestBit(relays, relay - 1);
    if (closed != Inverted(input)) protocol::SetBit(inputs, input - 1);
  }
  return inputs;
}

namespace {

// A channel number 1..8 written in decimal, or nothing.
std::optional<int> Channel(const std::string& word) {
  // The size test comes first, so word[0] exists; "08" and "+1" fail on it too.
  if (word.size() != 1 || word[0] < '1' || word[0] > '0' + protocol::kChannels) return {};
  return word[0] - '0';
}

}  // namespace

ParsedWiring ParseWiring(const std::string& text) {
  Wiring wiring;
  std::array<int, protocol::kChannels> named_on_line{};  // line that named each relay
  std::array<int, protocol::kChannels> input_line{};     // line that wired each input
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // Without a '#', find gives npos and substr keeps the whole line. Blank and comment lines are
    // skipped below but still counted.
    std::istringstream words(line.substr(0, line.find('#')));
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    const auto fail = [&](std::string reason) {
      return ParsedWiring{std::nullopt, {number, std::move(reason)}};
    };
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
    // This has to wait for the last line, as a later one may still move the relay. "relay 1 input
    // 2" alone fails here, because relay 2 still drives input 2; adding "relay 2 input 1" makes it
    // a valid swap.
    if (input_line[relay - 1] != 0) {
      return {std::nullopt,
              {input_line[relay - 1], "input " + std::to_string(relay) + " is also relay " +
                                          std::to_string(relay) + "'s own: wire relay " +
                                          std::to_string(relay) + " elsewhere too"}};
    }
  }
  return {wiring, {}};
}

}  // namespace kovit::production
