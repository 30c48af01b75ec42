// The port lists and the choice of a port for each module.
#include "core/tester.h"
#include "core/texts.h"

namespace kovit::core {

void Tester::bRefreshportsClick() {
  view_.SetPortLists(ports_.Ports());
}

void Tester::ReplacePort(Line line, const std::string& port) {
  const auto set_status = [this, line](const char* text) {
    if (line == Line::kAlarms) {
      view_.SetAlarmPortStatus(text);
    } else {
      view_.SetRelayPortStatus(text);
    }
  };
  serial::PortHandle& handle = Handle(line);
  link_.ClosePort(handle);
  handle = serial::kInvalidPortHandle;
  set_status(kPortClosed);
  // A port chosen again shows its failures afresh.
  repeated_.Forget(line);

  report_about_ = {line, Operation::kConfigure};
  handle = link_.OpenPort(port);
  if (handle == serial::kInvalidPortHandle) return;
  set_status(kPortOpen);
  link_.ConfigurePort(handle);
}

void Tester::cbAlarmsPortChange(const std::string& port) {
  ReplacePort(Line::kAlarms, port);
}

void Tester::cbRelaysPortChange(const std::string& port) {
  ReplacePort(Line::kRelays, port);
  // All relays off on the new port; the lamps follow so that they never show a relay on
  // whose bit was just cleared.
  WriteTo(Line::kRelays, 0);
  state_.RelayByte = 0;
  for (int relay = 1; relay <= kChannels; ++relay) view_.SetRelayLamp(relay, Lamp::kGrey);
}

}  // namespace kovit::core
