#pragma once

#include <cstdint>
#include <string>

#include "serial/message_sink.h"
#include "serial/port_handle.h"
#include "serial/serial_device.h"

namespace kovit::serial {

// The tester's only way to a port: opening, line settings, one-byte writes and reads,
// with the operator-facing wording of every failure.
class SerialLink {
 public:
  SerialLink(SerialDevice& device, MessageSink& messages) : device_(device), messages_(messages) {}

  // The open port, or the invalid handle after its message.
  PortHandle OpenPort(const std::string& name);
  void ClosePort(PortHandle handle);

  // A port that cannot be configured stays open in whatever settings it had.
  void ConfigurePort(PortHandle handle);

  // False when nothing was written; a failed write is a message. Throws PortError when the
  // write could not even be tried.
  bool WriteToPort(PortHandle handle, std::uint8_t byte);

  // True when one byte was taken into destination, which otherwise keeps its value.
  // Throws PortError when the port cannot be read.
  bool ReadFromPort(PortHandle handle, std::uint8_t& destination);

 private:
  SerialDevice& device_;
  MessageSink& messages_;
};

}  // namespace kovit::serial
