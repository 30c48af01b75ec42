#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "serial/port_handle.h"

namespace kovit::serial {

// The platform's raw port operations. Each reports the OS error code instead of
// judging it; wording and what counts as fatal belong to SerialLink.
class SerialDevice {
 public:
  struct OpenResult {
    PortHandle handle = kInvalidPortHandle;
    int error = 0;
  };

  enum class ConfigureStatus { kDone, kGetStateFailed, kSetStateFailed };
  struct ConfigureResult {
    ConfigureStatus status = ConfigureStatus::kDone;
    int error = 0;
  };

  enum class WriteStatus {
    kWritten,
    kFailed,       // the write itself failed, with the system's code
    kEventFailed,  // the operation's event could not be made (Windows)
  };
  struct WriteResult {
    WriteStatus status = WriteStatus::kWritten;
    int error = 0;
  };

  enum class ReadStatus {
    kRead,
    kNothingWaiting,
    kEventFailed,   // the operation's event could not be made (Windows)
    kStatusFailed,  // the count of waiting bytes could not be had
    kReadFailed,
  };
  struct ReadResult {
    ReadStatus status = ReadStatus::kNothingWaiting;
    std::uint8_t byte = 0;
    int error = 0;
  };

  virtual ~SerialDevice() = default;

  // Opens exclusively: a second open of the same port, from anywhere, fails.
  virtual OpenResult Open(const std::string& name) = 0;
  virtual void Close(PortHandle handle) = 0;
  // 19200 baud, 8 data bits, odd parity, one stop bit, binary-clean; then purges both directions.
  virtual ConfigureResult Configure(PortHandle handle) = 0;
  // Writes the bytes, in order, in one call: each a whole new state for a relay module,
  // so a tick's bytes may leave together. Never waits for the line.
  virtual WriteResult WriteBytes(PortHandle handle, std::span<const std::uint8_t> bytes) = 0;
  // Takes up to buffer.size() bytes that have already arrived, in one call; `count` says
  // how many. Never waits for data.
  struct ReadManyResult {
    ReadStatus status = ReadStatus::kNothingWaiting;
    int count = 0;
    int error = 0;
  };
  virtual ReadManyResult ReadUpTo(PortHandle handle, std::span<std::uint8_t> buffer) = 0;
  // Waits up to `wait` for a first byte, then takes what has arrived, as ReadUpTo does. The
  // tester never waits; the production test waits for each poll's reply. A device that
  // cannot wait answers at once.
  virtual ReadManyResult ReadWithin(PortHandle handle, std::span<std::uint8_t> buffer,
                                    std::chrono::milliseconds wait) {
    static_cast<void>(wait);
    return ReadUpTo(handle, buffer);
  }

  WriteResult WriteByte(PortHandle handle, std::uint8_t byte) {
    return WriteBytes(handle, std::span<const std::uint8_t>(&byte, 1));
  }
  // Takes at most one byte that has already arrived.
  ReadResult ReadByte(PortHandle handle) {
    std::uint8_t byte = 0;
    const auto result = ReadUpTo(handle, std::span<std::uint8_t>(&byte, 1));
    return {result.status, byte, result.error};
  }
};

}  // namespace kovit::serial
