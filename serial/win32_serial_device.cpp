#include "serial/win32_serial_device.h"

#include <windows.h>

#include <cctype>

namespace kovit::serial {

namespace {

HANDLE Handle(PortHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

int LastError() {
  return static_cast<int>(GetLastError());
}

// The longest a one-byte write may take before it counts as failed: far more than a byte
// needs at 19200 baud, far less than an operator notices. Without it, a port held off by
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

  dcb.BaudRate = CBR_19200;
  dcb.ByteSize = 8;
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

  // No call may keep the window waiting. A read returns at once with what has arrived,
  // even when the port's count of waiting bytes was wrong (Wine's emulation has counted a
  // byte that was no longer there, and a read with no time-out then waited for ever); a
  // port whose writes may wait for ever gets a bound.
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

// One byte per WriteFile and per ReadFile, the way proved under Wine: with several bytes
// per call, the tester under Wine stopped polling after a few ticks (the relay module had
// seen one byte of a tick's two). The call count the benchmark checks is the POSIX
// build's; on Windows a tick still makes these calls for each byte it moves.
SerialDevice::WriteResult Win32SerialDevice::WriteBytes(PortHandle handle,
                                                        std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    OperationEvent event;
    if (!event.Made()) return {WriteStatus::kEventFailed, LastError()};
    DWORD written = 0;
    if (!WriteFile(Handle(handle), &byte, 1, &written, event.Overlapped())) {
      return {WriteStatus::kFailed, LastError()};
    }
    // A write the time-out ended reports success with nothing written.
    if (written != 1) return {WriteStatus::kFailed, ERROR_COUNTER_TIMEOUT};
  }
  return {WriteStatus::kWritten, 0};
}

namespace {

SerialDevice::ReadResult ReadOneByte(HANDLE port) {
  using ReadStatus = SerialDevice::ReadStatus;
  OperationEvent event;
  if (!event.Made()) return {ReadStatus::kEventFailed, 0, LastError()};

  // No event mask is ever set, so the wait returns at once without an event; one that
  // reports an event means the port is not in the state the read relies on.
  DWORD mask = 0;
  if (WaitCommEvent(port, &mask, event.Overlapped())) return {ReadStatus::kWaitSucceeded, 0, 0};

  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(port, &errors, &status)) return {ReadStatus::kStatusFailed, 0, LastError()};
  if (status.cbInQue == 0) return {ReadStatus::kNothingWaiting, 0, 0};

  std::uint8_t byte = 0;
  DWORD got = 0;
  if (!ReadFile(port, &byte, 1, &got, event.Overlapped())) {
    return {ReadStatus::kReadFailed, 0, LastError()};
  }
  // A read that returns at once may take nothing when the count of waiting bytes was
  // wrong: nothing was read.
  if (got != 1) return {ReadStatus::kNothingWaiting, 0, 0};
  return {ReadStatus::kRead, byte, 0};
}

}  // namespace

SerialDevice::ReadManyResult Win32SerialDevice::ReadUpTo(PortHandle handle,
                                                         std::span<std::uint8_t> buffer) {
  int count = 0;
  for (std::uint8_t& destination : buffer) {
    const ReadResult result = ReadOneByte(Handle(handle));
    if (result.status == ReadStatus::kRead) {
      destination = result.byte;
      ++count;
      continue;
    }
    // Bytes already taken are handed over; a fault after them shows on the next read.
    if (count > 0 || result.status == ReadStatus::kNothingWaiting) break;
    return {result.status, 0, result.error};
  }
  if (count == 0) return {ReadStatus::kNothingWaiting, 0, 0};
  return {ReadStatus::kRead, count, 0};
}

}  // namespace kovit::serial
