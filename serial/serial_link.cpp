#include "serial/serial_link.h"

#include "serial/failure_texts.h"
#include "serial/port_error.h"

namespace kovit::serial {

PortHandle SerialLink::OpenPort(const std::string& name) {
  const auto opened = device_.Open(name);
  if (opened.handle == kInvalidPortHandle) {
    messages_.ShowMessage(texts::OpenFailed(name, opened.error));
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
      messages_.ShowMessage(texts::GetStateFailed(result.error));
      return;
    case SerialDevice::ConfigureStatus::kSetStateFailed:
      messages_.ShowMessage(texts::SetStateFailed(result.error));
      return;
  }
}

bool SerialLink::WriteToPort(PortHandle handle, std::uint8_t byte) {
  if (handle == kInvalidPortHandle) return false;
  const auto result = device_.WriteByte(handle, byte);
  switch (result.status) {
    case SerialDevice::WriteStatus::kWritten:
      return true;
    case SerialDevice::WriteStatus::kEventFailed:
      throw PortError(texts::kWriteEventFailed);
    case SerialDevice::WriteStatus::kFailed:
      break;
  }
  messages_.ShowMessage(texts::WriteFailed(result.error));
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
    case SerialDevice::ReadStatus::kEventFailed:
      throw PortError(texts::kReadEventFailed);
    case SerialDevice::ReadStatus::kWaitSucceeded:
      throw PortError(texts::kWaitSucceeded);
    case SerialDevice::ReadStatus::kStatusFailed:
      throw PortError(texts::kStatusFailed);
    case SerialDevice::ReadStatus::kReadFailed:
      throw PortError(texts::kReadFailed);
  }
  return false;
}

}  // namespace kovit::serial
