#include "tools/simulator/jig.h"

namespace kovit::simulator {

void Jig::Command(std::uint8_t relays, Clock::time_point at) {
  for (int relay = 1; relay <= protocol::kChannels; ++relay) {
    Relay& r = relays_[relay - 1];
    const bool on = protocol::TestBit(relays, relay - 1);
    if (on == r.commanded) continue;
    r.before = Contact(relay, at);
    r.commanded = on;
    r.since = at;
  }
}

std::chrono::microseconds Jig::Delay(int relay, bool closing) const {
  for (const auto& [slow_relay, delay] : settings_.slow) {
    if (slow_relay == relay) return delay;
  }
  return closing ? settings_.operate : settings_.release;
}

bool Jig::Contact(int relay, Clock::time_point at) const {
  const Relay& r = relays_[relay - 1];
  const auto moved_at = r.since + Delay(relay, r.commanded);
  if (at < moved_at) return r.before;
  const auto after = at - moved_at;
  if (after < settings_.bounce) {
    // Open and closed by turns, a tenth of a millisecond each.
    return (std::chrono::duration_cast<std::chrono::microseconds>(after).count() / 100) % 2 == 0
               ? r.commanded
               : !r.commanded;
  }
  return r.commanded;
}

std::uint8_t Jig::Read(Clock::time_point at) {
  ++readings_;
  std::array<bool, protocol::kChannels + 1> level{};  // by input, [0] unused
  for (int input = 1; input <= protocol::kChannels; ++input) {
    const int relay = settings_.wiring.RelayOf(input);
    const bool closed = relay != 0 && Contact(relay, at);
    level[input] = closed != settings_.wiring.Inverted(input);
  }
  for (const auto& [a, b] : settings_.swapped) std::swap(level[a], level[b]);
  for (const auto& [a, b] : settings_.bridged) level[a] = level[b] = level[a] || level[b];
  for (const int input : settings_.chattering) {
    if (level[input] && readings_ % 2 == 0) level[input] = false;
  }
  for (const auto& [input, stuck] : settings_.stuck) level[input] = stuck;
  std::uint8_t inputs = 0;
  for (int input = 1; input <= protocol::kChannels; ++input) {
    if (level[input]) protocol::SetBit(inputs, input - 1);
  }
  return inputs;
}

}  // namespace kovit::simulator
