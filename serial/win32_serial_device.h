#pragma once

#include "serial/serial_device.h"

namespace kovit::serial {

// Serial ports through the Win32 communications API. The handle is the file HANDLE,
// opened synchronously and exclusively.
class Win32SerialDevice final : public SerialDevice {
 public:
  OpenResult Open(const std::string& name) override;
  void Close(PortHandle handle) override;
  ConfigureResult Configure(PortHandle handle) override;
  WriteResult WriteBytes(PortHandle handle, std::span<const std::uint8_t> bytes) override;
  ReadManyResult ReadUpTo(PortHandle handle, std::span<std::uint8_t> buffer) override;
  ReadManyResult ReadWithin(PortHandle handle, std::span<std::uint8_t> buffer,
                            std::chrono::milliseconds wait) override;
};

// The name CreateFileA needs for a port: COM10 and above only open as \\.\COM10.
std::string Win32DeviceName(const std::string& port);

}  // namespace kovit::serial
