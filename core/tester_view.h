#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/module_protocol.h"
#include "serial/message_sink.h"

namespace kovit::core {

enum class Lamp { kGrey, kRed };

using protocol::kChannels;

// The window's controls that hold tester state, as the logic sees them.
// Channels (inputs and relays) are numbered 1 to 8.
class TesterView : public serial::MessageSink {
 public:
  virtual void SetAlarmLamp(int input, Lamp lamp) = 0;

  // The relay lamp's colour, not the relay byte, decides what a switch does.
  virtual Lamp RelayLamp(int relay) const = 0;
  virtual void SetRelayLamp(int relay, Lamp lamp) = 0;

  // An enabled relay button is switched by hand; a disabled one is locked to its inputs.
  // Only the logic locks and unlocks them, so it keeps their state itself.
  virtual void SetRelayButtonEnabled(int relay, bool enabled) = 0;

  // The relay an alarm input's selector names, if it has a selection.
  virtual std::optional<int> SelectedRelay(int input) const = 0;
  // Clears a selector's selection without raising its change event.
  virtual void ClearSelection(int input) = 0;
  virtual void SetSelectorEnabled(int input, bool enabled) = 0;

  virtual bool ManualChecked() const = 0;

  virtual std::string StartCaption() const = 0;
  virtual void SetStartCaption(const std::string& caption) = 0;

  virtual void SetAlarmPortStatus(const std::string& text) = 0;
  virtual void SetRelayPortStatus(const std::string& text) = 0;

  // Empties both port lists, then fills each with the same names, leaving no selection.
  virtual void SetPortLists(const std::vector<std::string>& ports) = 0;

  virtual void SetPollInterval(int milliseconds) = 0;
};

}  // namespace kovit::core
