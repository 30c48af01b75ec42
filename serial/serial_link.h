#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "serial/message_sink.h"
#include "serial/port_handle.h"
#include "serial/serial_device.h"

namespace kovit::serial {

// The tester's only way to a port: opening, line settings, writes of a byte or of a tick's
// bytes, reads of the bytes that have arrived, with the operator-facing wording of every
// failure.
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

  // The same for several bytes, in order, in one call; one message when they fail.
  bool WriteToPort(PortHandle handle, std::span<const std::uint8_t> bytes);

  // True when one byte was taken into destination, which otherwise keeps its value.
  // Throws PortError when the port cannot be read.
  bool ReadFromPort(PortHandle handle, std::uint8_t& destination);
  // Up to `most` bytes that have arrived, in one call, as that many ReadFromPort calls in a
  // row would take them: the last one taken lands in destination. Returns how many.
  int ReadLatest(PortHandle handle, int most, std::uint8_t& destination);

 private:
  SerialDevice& device_;
  MessageSink& messages_;
};

}  // namespace kovit::serial
