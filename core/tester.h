#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/repeated_reports.h"
#include "core/tester_view.h"
#include "protocol/module_protocol.h"
#include "serial/message_sink.h"
#include "serial/port_error.h"
#include "serial/port_handle.h"
#include "serial/port_list.h"
#include "serial/serial_link.h"

namespace kovit::core {

// The poll request under the name the tick uses.
inline constexpr std::uint8_t PollRequest = protocol::kPollRequest;
// Replies taken per tick; a backlog drains at this many bytes a tick.
inline constexpr int kReadsPerTick = 5;

struct StateBlock {
  std::uint8_t Running = 0;    // 0 = stopped, 1 = polling
  std::uint8_t RelayByte = 0;  // relays as last commanded
  std::uint8_t AlarmByte = 0;  // last reply of the alarm module
};

// The tester's logic: state, relay switching and locks, the poll tick, the operator's
// commands and port choice. Every handler runs to completion on the caller's thread;
// a PortError thrown out of one ends it and belongs in the error box.
class Tester : private serial::MessageSink {
 public:
  Tester(TesterView& view, serial::SerialDevice& device, serial::PortList& ports)
      : view_(view), link_(device, *this), ports_(ports) {}

  const StateBlock& State() const { return state_; }
  serial::PortHandle AlarmsPortHandle() const { return alarms_port_; }
  serial::PortHandle RelaysPortHandle() const { return relays_port_; }

  // Relay switching and locks.
  void bbRelayClick(int relay);
  // Sets every relay button's lock afresh from the mode and the assignments.
  void ApplyRelayLocks();

  // Polling cycle.
  void Timer1Timer();
  void DoAlarms(std::uint8_t byte);
  std::uint8_t DoRelays();
  void seIntervalChange(int milliseconds);

  // Operator commands.
  void bStartClick();
  void cbManualClick();
  void cbARChange(int input);
  void cbARContextPopup(int input);

  // Port list and port choice.
  void bRefreshportsClick();
  void cbAlarmsPortChange(const std::string& port);
  void cbRelaysPortChange(const std::string& port);

 private:
  // Closes the module's port and opens the chosen one in its place.
  void ReplacePort(Line line, const std::string& port);
  serial::PortHandle& Handle(Line line) {
    return line == Line::kAlarms ? alarms_port_ : relays_port_;
  }

  // The tick itself; Timer1Timer runs it with the tick's reports marked as such.
  void RunTick();

  // The relays the inputs' selectors name, as bits (bit n: relay n + 1).
  std::uint8_t NamedRelays() const;
  // Locks exactly the relays in `locked`, touching only the buttons whose lock changes.
  void LockOnly(std::uint8_t locked);
  // Every lock goes through here, so that unlocked_relays_ stays what the buttons show.
  void SetRelayButtonEnabled(int relay, bool enabled);

  // Every port operation goes through these, so that its reports are told apart by
  // line and operation and a tick's repeated failures are shown once.
  bool WriteTo(Line line, std::uint8_t byte);
  // Takes up to `most` waiting bytes in one call; the last lands in destination.
  void ReadLatest(Line line, int most, std::uint8_t& destination);
  // Sends the relay bytes a tick gathered, in one write.
  void SendGatheredRelayBytes();
  // Rethrows an error that ends the handler, or, when a tick's report of it is held
  // back, ends the tick without it.
  [[noreturn]] void EndWith(Line line, Operation operation, const serial::PortError& error);
  // The link's messages arrive here, about the operation in report_about_.
  void ShowMessage(const std::string& text) override;
  // Whether a tick's report reaches the operator; the operator's own always do.
  bool ShouldShow(const std::string& text);

  struct ReportAbout {
    Line line = Line::kAlarms;
    Operation operation = Operation::kWrite;
  };

  TesterView& view_;
  serial::SerialLink link_;
  serial::PortList& ports_;
  StateBlock state_;
  serial::PortHandle alarms_port_ = serial::kInvalidPortHandle;
  serial::PortHandle relays_port_ = serial::kInvalidPortHandle;
  RepeatedReports repeated_;
  ReportAbout report_about_;
  bool in_tick_ = false;
  // The relay buttons this logic has left enabled (bit n: relay n + 1), all at first as
  // the window makes them. The buttons show it; a tick reads it here rather than asking
  // eight widgets.
  std::uint8_t unlocked_relays_ = 0xFF;
  // The alarm lamps last set red (bit n: input n + 1), none at first: a tick sets only the
  // lamps whose input changed.
  std::uint8_t red_alarm_lamps_ = 0;
  // A tick's relay bytes, in order: they leave together at its end. A tick writes one byte
  // per relay it switches, DoRelays' state and its own repeat of it: at most ten.
  std::array<std::uint8_t, kChannels + 2> gathered_relay_bytes_{};
  std::size_t gathered_count_ = 0;
};

}  // namespace kovit::core
