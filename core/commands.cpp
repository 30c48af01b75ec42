// The operator's commands: Start/Stop, manual or automatic mode, input assignments.
#include "core/tester.h"
#include "core/texts.h"

namespace kovit::core {

using protocol::TestBit;

void Tester::bStartClick() {
  if (view_.StartCaption() == kStartCaption) {
    view_.SetStartCaption(kStopCaption);
    state_.Running = 1;
    // A new run shows every failure afresh, also one that was already shown before.
    repeated_.ForgetAll();
    for (int input = 1; input <= kChannels; ++input) view_.SetSelectorEnabled(input, false);
    // Relays go off one at a time, in ascending order, each sent at once.
    for (int relay = 1; relay <= kChannels; ++relay) {
      if (TestBit(state_.RelayByte, relay - 1)) bbRelayClick(relay);
    }
    WriteTo(Line::kRelays, protocol::kAllRelaysOff);
    state_.RelayByte = 0;
    state_.AlarmByte = 0;
  } else {
    view_.SetStartCaption(kStartCaption);
    state_.Running = 0;
    for (int input = 1; input <= kChannels; ++input) view_.SetSelectorEnabled(input, true);
  }
}

void Tester::cbManualClick() {
  if (view_.ManualChecked()) {
    ApplyRelayLocks();
  } else {
    for (int relay = 1; relay <= kChannels; ++relay) SetRelayButtonEnabled(relay, false);
  }
}

void Tester::cbARChange(int input) {
  ApplyRelayLocks();
  if (const auto relay = view_.SelectedRelay(input)) SetRelayButtonEnabled(*relay, false);
}

void Tester::cbARContextPopup(int input) {
  if (view_.SelectedRelay(input)) view_.ClearSelection(input);
  ApplyRelayLocks();
}

}  // namespace kovit::core
