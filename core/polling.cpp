// The poll tick and the wire protocol of both modules.
#include <array>
#include <optional>

#include "core/tester.h"

namespace kovit::core {

using protocol::TestBit;

void Tester::RunTick() {
  if (state_.Running == 0) return;

  if (alarms_port_ != serial::kInvalidPortHandle) {
    WriteTo(Line::kAlarms, PollRequest);
    // The reply to this request usually arrives after this read and is taken next tick.
    // Up to five waiting bytes are taken in one call, the last one kept, as five one-byte
    // reads in a row would. A failed read ends the tick: no lamp and no relay is touched.
    ReadLatest(Line::kAlarms, kReadsPerTick, state_.AlarmByte);
    DoAlarms(state_.AlarmByte);
  }

  if (relays_port_ != serial::kInvalidPortHandle) {
    DoRelays();  // leaves the relays' state in RelayByte, and returns it
    // The module hears the state a second time, after DoRelays' own: its last byte of a
    // tick is always a whole state, whatever happened to the ones before it.
    WriteTo(Line::kRelays, state_.RelayByte);
    SendGatheredRelayBytes();
  }
}

void Tester::DoAlarms(std::uint8_t byte) {
  for (int input = 1; input <= kChannels; ++input) {
    view_.SetAlarmLamp(input, TestBit(byte, input - 1) ? Lamp::kRed : Lamp::kGrey);
  }
}

std::uint8_t Tester::DoRelays() {
  ApplyRelayLocks();
  // The assignments cannot change within a tick: read each selector once, not per relay.
  std::array<std::optional<int>, kChannels + 1> assigned{};
  for (int input = 1; input <= kChannels; ++input) assigned[input] = view_.SelectedRelay(input);

  std::array<bool, kChannels + 1> Desired{};
  for (int relay = 1; relay <= kChannels; ++relay) {
    for (int input = 1; input <= kChannels; ++input) {
      if (assigned[input] == relay) {
        Desired[relay] = Desired[relay] || TestBit(state_.AlarmByte, input - 1);
      }
    }
    // Each switch is sent at once, before the next relay is looked at.
    const bool locked = !view_.RelayButtonEnabled(relay);
    if (locked && TestBit(state_.RelayByte, relay - 1) != Desired[relay]) bbRelayClick(relay);
  }
  WriteTo(Line::kRelays, state_.RelayByte);
  return state_.RelayByte;
}

void Tester::seIntervalChange(int milliseconds) {
  view_.SetPollInterval(milliseconds);
}

}  // namespace kovit::core
