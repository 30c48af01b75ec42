/*
 * Works out contact levels from time stamps instead of running a clock: Command notes when a relay
 * was switched and how long it will take, and Contact derives the level for whatever moment Read
 * asks about. Read then carries the contacts through the wiring and lays the faults over them.
 * Times are expected to move forward, since only the last switching of each relay is kept.
 */
#include "tools/simulator/jig.h"

#include <algorithm>
#include <cmath>

namespace kovit::simulator {

Jig::Jig(JigSettings settings) : settings_(std::move(settings)) {
  for (int relay = 1; relay <= protocol::kChannels; ++relay) {
    std::seed_seq seed{static_cast<std::uint32_t>(settings_.seed),
                       static_cast<std::uint32_t>(settings_.seed >> 32),
                       static_cast<std::uint32_t>(relay)};
    relays_[relay - 1].random.seed(seed);
  }
}

std::uint64_t Jig::Operations(int relay) const {
  return relays_[relay - 1].operations;
}

void Jig::Command(std::uint8_t relays, Clock::time_point at) {
  for (int relay = 1; relay <= protocol::kChannels; ++relay) {
    Relay& r = relays_[relay - 1];
    const bool on = protocol::TestBit(relays, relay - 1);
    if (on == r.commanded) continue;
    // Taken before the fields below change, as Contact reads them: a relay switched again in
    // mid-travel starts from where its contact really was.
    r.before = Contact(relay, at);
    r.commanded = on;
    r.since = at;
    r.delay = NextDelay(relay, on);
  }
}

std::chrono::microseconds Jig::NextDelay(int relay, bool closing) {
  Relay& r = relays_[relay - 1];
  ++r.operations;
  std::chrono::microseconds delay = closing ? settings_.operate : settings_.release;
  for (const auto& [slow_relay, slow] : settings_.slow) {
    if (slow_relay == relay) delay = slow;
  }
  for (const auto& wear : settings_.wear) {
    if (wear.relay == relay && r.operations > wear.after) {
      // With after 100 and 50 us per operation, operation 103 takes 3 * 50 = 150 us longer.
      delay += wear.per_operation * static_cast<std::int64_t>(r.operations - wear.after);
    }
  }
  for (const auto& scatter : settings_.scatter) {
    if (scatter.relay != relay || scatter.deviation.count() <= 0) continue;
    std::normal_distribution<double> draw(0.0, static_cast<double>(scatter.deviation.count()));
    delay += std::chrono::microseconds(std::llround(draw(r.random)));
  }
  // However far a draw strays, a contact cannot move before it is commanded.
  return std::max(delay, std::chrono::microseconds(0));
}

bool Jig::Contact(int relay, Clock::time_point at) const {
  const Relay& r = relays_[relay - 1];
  const auto moved_at = r.since + r.delay;
  if (at < moved_at) return r.before;
  const auto after = at - moved_at;
  // 250 us after the move, 250 / 100 = 2 is even and gives the new level; at 150 us the 1 is odd
  // and gives the opposite.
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
  // The order matters: bridging joins the levels left after swapping, and a stuck input is set
  // last so that no other fault moves it.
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
