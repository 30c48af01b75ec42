// Relay switching and the relay locks.
#include "core/tester.h"

namespace kovit::core {

using protocol::ChannelBit;
using protocol::ClearBit;
using protocol::SetBit;

void Tester::bbRelayClick(int relay) {
  if (view_.RelayLamp(relay) == Lamp::kRed) {
    view_.SetRelayLamp(relay, Lamp::kGrey);
    ClearBit(state_.RelayByte, relay - 1);
  } else {
    view_.SetRelayLamp(relay, Lamp::kRed);
    SetBit(state_.RelayByte, relay - 1);
  }
  WriteTo(Line::kRelays, state_.RelayByte);
}

void Tester::ApplyRelayLocks() {
  // In automatic mode every relay stays locked.
  if (!view_.ManualChecked()) return;
  // The operator's own commands set all eight, whatever was set before: a button that
  // shows otherwise is mended. Setting a button to the state it has changes nothing.
  const std::uint8_t locked = NamedRelays();
  for (int relay = 1; relay <= kChannels; ++relay) {
    SetRelayButtonEnabled(relay, (locked & ChannelBit(relay)) == 0);
  }
}

std::uint8_t Tester::NamedRelays() const {
  std::uint8_t named = 0;
  for (int input = 1; input <= kChannels; ++input) {
    if (const auto relay = view_.SelectedRelay(input)) named |= ChannelBit(*relay);
  }
  return named;
}

void Tester::LockOnly(std::uint8_t locked) {
  // Worked out first and applied once, so that a button that stays locked is not enabled
  // and disabled (and repainted) on every tick.
  const auto unlocked = static_cast<std::uint8_t>(~locked);
  const auto changing = static_cast<std::uint8_t>(unlocked ^ unlocked_relays_);
  if (changing == 0) return;
  for (int relay = 1; relay <= kChannels; ++relay) {
    if (changing & ChannelBit(relay)) SetRelayButtonEnabled(relay, unlocked & ChannelBit(relay));
  }
}

void Tester::SetRelayButtonEnabled(int relay, bool enabled) {
  if (enabled) {
    SetBit(unlocked_relays_, relay - 1);
  } else {
    ClearBit(unlocked_relays_, relay - 1);
  }
  view_.SetRelayButtonEnabled(relay, enabled);
}

}  // namespace kovit::core
