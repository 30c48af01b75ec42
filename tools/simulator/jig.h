#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "protocol/module_protocol.h"
#include "record/wiring.h"

namespace kovit::simulator {

// A production jig with a module pair on it: each relay's contact drives an alarm input
// through the wiring, with the relays' own timing and the faults a unit or a jig can have.
struct JigSettings {
  record::Wiring wiring;
  std::chrono::microseconds operate{8000};  // from "on" to a closed contact
  std::chrono::microseconds release{4000};  // from "off" to an open contact
  // After it moves, a contact reads open and closed by turns for this long.
  std::chrono::microseconds bounce{0};

  // Faults, by input channel 1..8 (slow: by relay).
  std::vector<std::pair<int, bool>> stuck;                      // input, level
  std::vector<std::pair<int, int>> bridged;                     // wired-OR
  std::vector<std::pair<int, int>> swapped;                     // each reads the other's contact
  std::vector<std::pair<int, std::chrono::microseconds>> slow;  // relay, operate and release
  std::vector<int> chattering;  // while closed, every other reading comes back open

  // A real jig's relays: each switching time scatters, and a worn relay grows slower.
  struct Scatter {
    int relay = 0;
    std::chrono::microseconds deviation{0};  // standard deviation of a normal scatter
  };
  struct Wear {
    int relay = 0;
    // Slower by this much for each operation past `after`: operation after + n takes
    // n * per_operation longer. An operation is one switching of the relay, on or off.
    std::chrono::microseconds per_operation{0};
    std::uint64_t after = 0;
  };
  std::vector<Scatter> scatter;
  std::vector<Wear> wear;
  // Seeds the scatter, so that a run replays; each relay draws from a stream of its own.
  std::uint64_t seed = 1;
};

class Jig {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Jig(JigSettings settings);

  // A byte reached the relay module.
  void Command(std::uint8_t relays, Clock::time_point at);
  // What the alarm module reads at `at`; each call is one reading.
  std::uint8_t Read(Clock::time_point at);
  // How often the relay (1..8) has switched since the jig was set up.
  std::uint64_t Operations(int relay) const;

 private:
  struct Relay {
    bool commanded = false;
    bool before = false;  // the contact before the last command
    Clock::time_point since{};
    std::chrono::microseconds delay{0};  // this switching's, drawn when it was commanded
    std::uint64_t operations = 0;
    std::mt19937_64 random;
  };
  bool Contact(int relay, Clock::time_point at) const;
  // The time the relay takes for its next switching, its wear and scatter drawn.
  std::chrono::microseconds NextDelay(int relay, bool closing);

  JigSettings settings_;
  std::array<Relay, protocol::kChannels> relays_{};
  std::uint64_t readings_ = 0;
};

}  // namespace kovit::simulator
