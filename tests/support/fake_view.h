/*
 * Stands in for the window in tests of the tester's logic: calls made through the view interface
 * land in public fields, which a test can preset or inspect directly. Setters overwrite the last
 * value, while messages pile up in order and real button changes are counted. The per-channel
 * overrides index with at(), so a number outside 0..8 throws std::out_of_range instead of touching
 * a neighbouring field. The two lamp-byte helpers fold a row of lamps into one byte.
 */
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/tester_view.h"
#include "core/texts.h"

namespace kovit::testing {

// The window's state-bearing controls as plain values, starting as the window starts.
class FakeView : public core::TesterView {
 public:
  using Lamp = core::Lamp;

  // Nine slots let a channel number index directly; the byte helpers start at 1 and skip slot 0.
  std::array<Lamp, 9> alarm_lamps{};  // index 1..8
  std::array<Lamp, 9> relay_lamps{};
  std::array<bool, 9> relay_buttons{true, true, true, true, true, true, true, true, true};
  std::array<std::optional<int>, 9> selectors{};
  std::array<bool, 9> selectors_enabled{true, true, true, true, true, true, true, true, true};
  bool manual = true;
  std::string start_caption = core::kStartCaption;
  std::string alarm_status = core::kPortClosed;
  std::string relay_status = core::kPortClosed;
  std::vector<std::string> port_list;
  int poll_interval = 500;
  std::vector<std::string> messages;
  int button_state_changes = 0;

  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void SetAlarmLamp(int input, Lamp lamp) override { alarm_lamps.at(input) = lamp; }
  Lamp RelayLamp(int relay) const override { return relay_lamps.at(relay); }
  void SetRelayLamp(int relay, Lamp lamp) override { relay_lamps.at(relay) = lamp; }
  void SetRelayButtonEnabled(int relay, bool enabled) override {
    // Compared before the assignment, so enabling an already enabled button leaves the count
    // alone.
    if (relay_buttons.at(relay) != enabled) ++button_state_changes;
    relay_buttons.at(relay) = enabled;
  }
  std::optional<int> SelectedRelay(int input) const override { return selectors.at(input); }
  void ClearSelection(int input) override { selectors.at(input).reset(); }
  void SetSelectorEnabled(int input, bool enabled) override {
    selectors_enabled.at(input) = enabled;
  }
  bool ManualChecked() const override { return manual; }
  std::string StartCaption() const override { return start_caption; }
  void SetStartCaption(const std::string& caption) override { start_caption = caption; }
  void SetAlarmPortStatus(const std::string& text) override { alarm_status = text; }
  void SetRelayPortStatus(const std::string& text) override { relay_status = text; }
  void SetPortLists(const std::vector<std::string>& ports) override { port_list = ports; }
  void SetPollInterval(int milliseconds) override { poll_interval = milliseconds; }

  // Relay lamps as a byte, to compare with the relay byte.
  std::uint8_t RelayLampByte() const {
    std::uint8_t byte = 0;
    for (int relay = 1; relay <= protocol::kChannels; ++relay) {
      // Channel 1 is bit 0: red lamps 1 and 3 give 0x01 | 0x04 = 0x05. Any lamp value other than
      // kRed leaves its bit clear.
      if (relay_lamps[relay] == Lamp::kRed) byte |= static_cast<std::uint8_t>(1u << (relay - 1));
    }
    return byte;
  }
  std::uint8_t AlarmLampByte() const {
    std::uint8_t byte = 0;
    for (int input = 1; input <= protocol::kChannels; ++input) {
      // Same bit order as the relay lamps: input 4 alone in red gives 0x08.
      if (alarm_lamps[input] == Lamp::kRed) byte |= static_cast<std::uint8_t>(1u << (input - 1));
    }
    return byte;
  }
};

}  // namespace kovit::testing
