// Relay switching and the relay locks.
#include <array>

#include "core/tester.h"

namespace kovit::core {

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
  // Every button is unlocked, then each one an input names is locked again. Worked out
  // first and applied once, so that a button that stays locked is not enabled and
  // disabled (and repainted) on every tick.
  std::array<bool, kChannels + 1> locked{};
  for (int input = 1; input <= kChannels; ++input) {
    if (const auto relay = view_.SelectedRelay(input)) locked.at(*relay) = true;
  }
  for (int relay = 1; relay <= kChannels; ++relay) {
    if (view_.RelayButtonEnabled(relay) == locked[relay]) {
      view_.SetRelayButtonEnabled(relay, !locked[relay]);
    }
  }
}

}  // namespace kovit::core
