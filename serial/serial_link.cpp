/*
 * Passes port calls on to the device and turns its status codes into messages, return values or
 * exceptions. A failure to open, configure or write is shown through the message sink and the
 * caller goes on; a failed read, or an operation event that could not be made, throws PortError.
 * The one-byte calls run through the same code as the longer ones, so both treat failures alike.
 */
#include "serial/serial_link.h"

#include <algorithm>
#include <array>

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
  // An invalid handle is ignored, so the result of OpenPort can be passed here even after a failed
  // open.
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
  return WriteToPort(handle, std::span<const std::uint8_t>(&byte, 1));
}

bool SerialLink::WriteToPort(PortHandle handle, std::span<const std::uint8_t> bytes) {
  // With no port or no bytes the answer is false without a message, and the device is not called.
  if (handle == kInvalidPortHandle || bytes.empty()) return false;
  const auto result = device_.WriteBytes(handle, bytes);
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
  return ReadLatest(handle, 1, destination) == 1;
}

int SerialLink::ReadLatest(PortHandle handle, int most, std::uint8_t& destination) {
  if (handle == kInvalidPortHandle) return 0;
  std::array<std::uint8_t, 16> buffer{};
  // One call takes 16 bytes at most, however many are asked for. With most at 3 and five bytes
  // waiting, three are taken, the third lands in destination and 3 is returned.
  const auto result = device_.ReadUpTo(
      handle, std::span<std::uint8_t>(buffer.data(), std::min<std::size_t>(most, buffer.size())));
  switch (result.status) {
    case SerialDevice::ReadStatus::kRead:
      // Relies on the device reporting kRead only with a count of at least 1; a count of 0 would
      // index before the buffer.
      destination = buffer[result.count - 1];
      return result.count;
    case SerialDevice::ReadStatus::kNothingWaiting:
      return 0;
    case SerialDevice::ReadStatus::kEventFailed:
      throw PortError(texts::kReadEventFailed);
    case SerialDevice::ReadStatus::kStatusFailed:
      throw PortError(texts::kStatusFailed);
    case SerialDevice::ReadStatus::kReadFailed:
      throw PortError(texts::kReadFailed);
  }
  return 0;
}

}  // namespace kovit::serial
