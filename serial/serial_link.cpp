#include "serial/serial_link.h"

#include "serial/port_error.h"

namespace kovit::serial {

PortHandle SerialLink::OpenPort(const std::string& name) {
  const auto opened = device_.Open(name);
  if (opened.handle == kInvalidPortHandle) {
    messages_.ShowMessage("Can not open: " + name + ": " + std::to_string(opened.error));
  }
  return opened.handle;
}

void SerialLink::ClosePort(PortHandle handle) {
  if (handle != kInvalidPortHandle) device_.Close(handle);
}

void SerialLink::ConfigurePort(PortHandle handle) {
  const auto result = device_.Configure(handle);
  switch (result.status) {
    case SerialDevice::ConfigureStatus::kDone:
      return;
    case SerialDevice::ConfigureStatus::kGetStateFailed:
      messages_.ShowMessage("Can not get port state: " + std::to_string(result.error));
      return;
    case SerialDevice::ConfigureStatus::kSetStateFailed:
      messages_.ShowMessage("Can not set new port settings: " + std::to_string(result.error));
      return;
  }
}

bool SerialLink::WriteToPort(PortHandle handle, std::uint8_t byte) {
  if (handle == kInvalidPortHandle) return false;
  const int error = device_.WriteByte(handle, byte);
  if (error == 0) return true;
  messages_.ShowMessage("Can not write to port: " + std::to_string(error));
  return false;
}

bool SerialLink::ReadFromPort(PortHandle handle, std::uint8_t& destination) {
  if (handle == kInvalidPortHandle) return false;
  const auto result = device_.ReadByte(handle);
  switch (result.status) {
    case SerialDevice::ReadStatus::kRead:
      destination = result.byte;
      return true;
    case SerialDevice::ReadStatus::kNothingWaiting:
      return false;
    case SerialDevice::ReadStatus::kStatusFailed:
      throw PortError("error clearing port");
    case SerialDevice::ReadStatus::kReadFailed:
      throw PortError("error reading port");
  }
  return false;
}

}  // namespace kovit::serial
