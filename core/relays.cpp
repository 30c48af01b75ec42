// Relay switching and the relay locks.
#include "core/bits.h"
#include "core/tester.h"

namespace kovit::core {

void Tester::StartUp() {
  alarms_port_ = serial::kInvalidPortHandle;
  relays_port_ = serial::kInvalidPortHandle;
}

void Tester::bbRelayClick(int relay) {
  if (view_.RelayLamp(relay) == Lamp::kRed) {
    view_.SetRelayLamp(relay, Lamp::kGrey);
    ClearBit(state_.RelayByte, relay - 1);
  } else {
    view_.SetRelayLamp(relay, Lamp::kRed);
    SetBit(state_.RelayByte, relay - 1);
  }
  link_.WriteToPort(relays_port_, state_.RelayByte);
}

void Tester::ApplyRelayLocks() {
  // In automatic mode every relay stays locked.
  if (!view_.ManualChecked()) return;
  for (int relay = 1; relay <= kChannels; ++relay) {
    if (!view_.RelayButtonEnabled(relay)) view_.SetRelayButtonEnabled(relay, true);
  }
  for (int input = 1; input <= kChannels; ++input) {
    const auto relay = view_.SelectedRelay(input);
    if (relay && view_.RelayButtonEnabled(*relay)) view_.SetRelayButtonEnabled(*relay, false);
  }
}

}  // namespace kovit::core
