#pragma once

#include <termios.h>

#include "serial/serial_device.h"

namespace kovit::serial {

// Makes a port's settings fit the modules' line: 19200 baud, 8 data bits, odd parity,
// one stop bit, and a binary-clean raw line. Whatever else the port reports is kept.
void ApplyModuleLineSettings(termios& settings);

// Serial ports through POSIX termios. The handle is the file descriptor.
class PosixSerialDevice final : public SerialDevice {
 public:
  OpenResult Open(const std::string& name) override;
  void Close(PortHandle handle) override;
  ConfigureResult Configure(PortHandle handle) override;
  WriteResult WriteBytes(PortHandle handle, std::span<const std::uint8_t> bytes) override;
  ReadManyResult ReadUpTo(PortHandle handle, std::span<std::uint8_t> buffer) override;
  ReadManyResult ReadWithin(PortHandle handle, std::span<std::uint8_t> buffer,
                            std::chrono::milliseconds wait) override;
};

}  // namespace kovit::serial
