// The port lists and the choice of a port for each module.
#include "core/tester.h"
#include "core/texts.h"

namespace kovit::core {

void Tester::bRefreshportsClick() {
  view_.SetPortLists(ports_.Ports());
}

void Tester::ReplacePort(serial::PortHandle& handle, const std::string& port,
                         void (TesterView::*set_status)(const std::string&)) {
  link_.ClosePort(handle);
  handle = serial::kInvalidPortHandle;
  (view_.*set_status)(kPortClosed);

  const auto opened = link_.OpenPort(port);
  handle = opened.handle;
  if (handle == serial::kInvalidPortHandle) {
    view_.ShowMessage("Can not open: " + port + ": " + std::to_string(opened.error));
    return;
  }
  (view_.*set_status)(kPortOpen);
  link_.ConfigurePort(handle);
}

void Tester::cbAlarmsPortChange(const std::string& port) {
  ReplacePort(alarms_port_, port, &TesterView::SetAlarmPortStatus);
}

void Tester::cbRelaysPortChange(const std::string& port) {
  ReplacePort(relays_port_, port, &TesterView::SetRelayPortStatus);
  // All relays off on the new port; the lamps follow so that they never show a relay on
  // whose bit was just cleared.
  link_.WriteToPort(relays_port_, 0);
  state_.RelayByte = 0;
  for (int relay = 1; relay <= kChannels; ++relay) view_.SetRelayLamp(relay, Lamp::kGrey);
}

}  // namespace kovit::core
