#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/module_protocol.h"
#include "record/expected.h"

namespace kovit::record {

// How the jig wires the relay module to the alarm module: relay k drives one input, and an
// input may be inverted (a normally-closed loop reads 0 while its relay is on). By default
// relay k drives input k and a closed contact reads 1.
class Wiring {
 public:
  Wiring();

  // Input 1..8 driven by relay 1..8.
  int InputOf(int relay) const { return input_of_[relay - 1]; }
  // Relay driving input 1..8, or 0 when no relay does.
  int RelayOf(int input) const;
  bool Inverted(int input) const { return inverted_[input - 1]; }
  bool IsDefault() const;

  // What a good pair's inputs read while the relays are `relays`.
  std::uint8_t Expected(std::uint8_t relays) const;

  void Connect(int relay, int input) { input_of_[relay - 1] = input; }
  void SetInverted(int input, bool inverted) { inverted_[input - 1] = inverted; }

  bool operator==(const Wiring&) const = default;

 private:
  std::array<int, protocol::kChannels> input_of_{};
  std::array<bool, protocol::kChannels> inverted_{};
};

// A wiring file: one line per relay that is not wired to its own input, or whose input is
// inverted, "relay R input I" optionally followed by "inverted"; '#' starts a comment.
// Relays not named keep relay k -> input k. Each input is driven by at most one relay.
struct WiringError {
  int line = 0;
  std::string reason;
};
// "line 3: '9' is no input (1 to 8)"
QString Describe(const WiringError& error);
// A wiring file read and parsed: why not, with the file's name, when it cannot be.
// A UTF-8 byte-order mark before the first line (as Windows' Notepad saves) is passed over.
Expected<Wiring, WiringError> ParseWiring(const std::string& text);
Expected<Wiring> ReadWiringFile(const QString& path);

}  // namespace kovit::record
