// The poll tick and the wire protocol of both modules.
#include "core/tester.h"

namespace kovit::core {

using protocol::ChannelBit;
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
  // Only the lamps whose input changed: the others already show it.
  const auto changed = static_cast<std::uint8_t>(byte ^ red_alarm_lamps_);
  if (changed == 0) return;
  for (int input = 1; input <= kChannels; ++input) {
    if (changed & ChannelBit(input)) {
      view_.SetAlarmLamp(input, TestBit(byte, input - 1) ? Lamp::kRed : Lamp::kGrey);
    }
  }
  red_alarm_lamps_ = byte;
}

std::uint8_t Tester::DoRelays() {
  // The assignments cannot change within a tick: each selector is read once, for the
  // locks and for what the relays should be.
  std::uint8_t named = 0;    // relays an input names: locked in manual mode
  std::uint8_t Desired = 0;  // relays an active input names: Desired[r] is bit r - 1
  for (int input = 1; input <= kChannels; ++input) {
    const auto relay = view_.SelectedRelay(input);
    if (!relay) continue;
    named |= ChannelBit(*relay);
    if (TestBit(state_.AlarmByte, input - 1)) Desired |= ChannelBit(*relay);
  }
  // In automatic mode every relay stays locked.
  if (view_.ManualChecked()) LockOnly(named);

  // A locked relay follows its inputs. Each switch is sent at once, before the next relay
  // is looked at; a switch changes its own relay's bit alone.
  const auto to_switch =
      static_cast<std::uint8_t>(~unlocked_relays_ & (state_.RelayByte ^ Desired));
  if (to_switch != 0) {
    for (int relay = 1; relay <= kChannels; ++relay) {
      if (to_switch & ChannelBit(relay)) bbRelayClick(relay);
    }
  }
  WriteTo(Line::kRelays, state_.RelayByte);
  return state_.RelayByte;
}

void Tester::seIntervalChange(int milliseconds) {
  view_.SetPollInterval(milliseconds);
}

}  // namespace kovit::core
