#include "serial/win32_serial_device.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

#include "protocol/module_protocol.h"

namespace kovit::serial {

namespace {

HANDLE Handle(PortHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

int LastError() {
  return static_cast<int>(GetLastError());
}

// The longest a write may take before it counts as failed: far more than a tick's few
// bytes need at 19200 baud, far less than an operator notices. Without it, a port held off by
// hardware flow control would keep the write, and the window, waiting for ever.
constexpr DWORD kWriteTimeoutMs = 100;

// An unnamed, manual-reset event, not signalled: one per read or write.
class OperationEvent {
 public:
  OperationEvent() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~OperationEvent() {
    if (event_ != nullptr) CloseHandle(event_);
  }
  OperationEvent(const OperationEvent&) = delete;
  OperationEvent& operator=(const OperationEvent&) = delete;

  bool Made() const { return event_ != nullptr; }
  HANDLE Handle() const { return event_; }
  OVERLAPPED* Overlapped() {
    overlapped_ = {};
    overlapped_.hEvent = event_;
    return &overlapped_;
  }

 private:
  HANDLE event_;
  OVERLAPPED overlapped_{};
};

// Some virtual ports (Wine's pseudo-terminals among them) carry no parity and refuse the
// whole new state for it when they are set a second time. Everything else having been
// taken, such a port is as configured as it can be.
bool OnlyParityWasRefused(HANDLE port, const DCB& wanted) {
  DCB now{};
  now.DCBlength = sizeof(DCB);
  if (!GetCommState(port, &now)) return false;
  return now.BaudRate == wanted.BaudRate && now.ByteSize == wanted.ByteSize &&
         now.StopBits == wanted.StopBits && now.fBinary == wanted.fBinary &&
         now.fOutX == wanted.fOutX && now.fInX == wanted.fInX && now.fNull == wanted.fNull &&
         now.fErrorChar == wanted.fErrorChar;
}

}  // namespace

std::string Win32DeviceName(const std::string& port) {
  if (port.size() < 5 || port.rfind("\\\\", 0) == 0) return port;
  const bool com = (port[0] == 'C' || port[0] == 'c') && (port[1] == 'O' || port[1] == 'o') &&
                   (port[2] == 'M' || port[2] == 'm');
  if (!com) return port;
  for (std::size_t i = 3; i < port.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(port[i]))) return port;
  }
  return "\\\\.\\" + port;
}

SerialDevice::OpenResult Win32SerialDevice::Open(const std::string& name) {
  const HANDLE port = CreateFileA(Win32DeviceName(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (port == INVALID_HANDLE_VALUE) return {kInvalidPortHandle, LastError()};
  return {reinterpret_cast<PortHandle>(port), 0};
}

void Win32SerialDevice::Close(PortHandle handle) {
  CloseHandle(Handle(handle));
}

SerialDevice::ConfigureResult Win32SerialDevice::Configure(PortHandle handle) {
  const HANDLE port = Handle(handle);
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  if (!GetCommState(port, &dcb)) return {ConfigureStatus::kGetStateFailed, LastError()};

  static_assert(protocol::kStopBits == 1, "ONESTOPBIT below");
  dcb.BaudRate = protocol::kBaudRate;
  dcb.ByteSize = protocol::kDataBits;
  dcb.Parity = ODDPARITY;
  dcb.StopBits = ONESTOPBIT;
  // Every byte value is data: no XON/XOFF either way, no null stripping, no replacement
  // of bytes with a parity error. Hardware flow control and the parity check stay as the
  // port reports them.
  dcb.fBinary = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fNull = FALSE;
  dcb.fErrorChar = FALSE;
  if (!SetCommState(port, &dcb)) {
    const int error = LastError();
    if (!OnlyParityWasRefused(port, dcb)) return {ConfigureStatus::kSetStateFailed, error};
  }

  // No call may keep the window waiting. With the time-outs a port may be left with, a
  // read waits until every byte it asks for has come, and only the count of waiting bytes
  // would keep it from waiting; so a read returns at once with what has arrived. A port
  // whose writes may wait for ever gets a bound.
  COMMTIMEOUTS timeouts{};
  if (GetCommTimeouts(port, &timeouts)) {
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    if (timeouts.WriteTotalTimeoutConstant == 0 && timeouts.WriteTotalTimeoutMultiplier == 0) {
      timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
    }
    SetCommTimeouts(port, &timeouts);
  }

  PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  return {ConfigureStatus::kDone, 0};
}

// A tick's bytes go in one WriteFile and come in one ReadFile: on a USB adapter each call
// is a transfer of its own.
SerialDevice::WriteResult Win32SerialDevice::WriteBytes(PortHandle handle,
                                                        std::span<const std::uint8_t> bytes) {
  OperationEvent event;
  if (!event.Made()) return {WriteStatus::kEventFailed, LastError()};
  DWORD written = 0;
  if (!WriteFile(Handle(handle), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                 event.Overlapped())) {
    return {WriteStatus::kFailed, LastError()};
  }
  // A write the time-out ended reports success with less written.
  if (written != bytes.size()) return {WriteStatus::kFailed, ERROR_COUNTER_TIMEOUT};
  return {WriteStatus::kWritten, 0};
}

SerialDevice::ReadManyResult Win32SerialDevice::ReadUpTo(PortHandle handle,
                                                         std::span<std::uint8_t> buffer) {
  const HANDLE port = Handle(handle);
  OperationEvent event;
  if (!event.Made()) return {ReadStatus::kEventFailed, 0, LastError()};

  // No wait for a port event first: with no event mask set, Windows' own driver refuses
  // it at once, Wine keeps it pending in the background (memory and CPU growing with every
  // read), and a driver that took it would block a port opened for plain I/O for ever.
  // The count of waiting bytes alone tells whether there is anything to read.
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(port, &errors, &status)) return {ReadStatus::kStatusFailed, 0, LastError()};
  if (status.cbInQue == 0) return {ReadStatus::kNothingWaiting, 0, 0};

  const DWORD wanted = std::min<DWORD>(status.cbInQue, static_cast<DWORD>(buffer.size()));
  DWORD got = 0;
  if (!ReadFile(port, buffer.data(), wanted, &got, event.Overlapped())) {
    return {ReadStatus::kReadFailed, 0, LastError()};
  }
  // A read returns at once with what has arrived, which can be less than the count of
  // waiting bytes said, or nothing.
  if (got == 0) return {ReadStatus::kNothingWaiting, 0, 0};
  return {ReadStatus::kRead, static_cast<int>(got), 0};
}

// The port's read time-outs are set, for this one read, to "return as soon as a byte has
// come, or after `wait`", then put back for the reads that never wait.
SerialDevice::ReadManyResult Win32SerialDevice::ReadWithin(PortHandle handle,
                                                           std::span<std::uint8_t> buffer,
                                                           std::chrono::milliseconds wait) {
  const HANDLE port = Handle(handle);
  COMMTIMEOUTS never_wait{};
  if (!GetCommTimeouts(port, &never_wait)) return {ReadStatus::kStatusFailed, 0, LastError()};
  COMMTIMEOUTS waiting = never_wait;
  waiting.ReadIntervalTimeout = MAXDWORD;
  waiting.ReadTotalTimeoutMultiplier = MAXDWORD;
  waiting.ReadTotalTimeoutConstant = static_cast<DWORD>(std::max<long long>(1, wait.count()));
  if (!SetCommTimeouts(port, &waiting)) return {ReadStatus::kStatusFailed, 0, LastError()};
  OperationEvent event;
  DWORD got = 0;
  const bool read = event.Made() && ReadFile(port, buffer.data(), 1, &got, event.Overlapped());
  const int error = LastError();
  SetCommTimeouts(port, &never_wait);
  if (!event.Made()) return {ReadStatus::kEventFailed, 0, error};
  if (!read) return {ReadStatus::kReadFailed, 0, error};
  if (got == 0) return {ReadStatus::kNothingWaiting, 0, 0};
  if (buffer.size() == 1) return {ReadStatus::kRead, 1, 0};
  // Whatever came with the first byte.
  const auto rest = ReadUpTo(handle, buffer.subspan(1));
  return {ReadStatus::kRead, 1 + (rest.status == ReadStatus::kRead ? rest.count : 0), 0};
}

}  // namespace kovit::serial
