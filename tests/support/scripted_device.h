#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "serial/serial_device.h"

namespace kovit::testing {

// A serial device whose failures the test decides, for the failures a pseudo-terminal
// cannot be made to produce (a port that reports bytes waiting but cannot be read).
class ScriptedDevice : public serial::SerialDevice {
 public:
  std::map<std::string, OpenResult> opens;                     // by port name
  std::map<serial::PortHandle, int> write_errors;              // failing write per handle
  std::map<serial::PortHandle, std::deque<ReadResult>> reads;  // NothingWaiting once empty
  std::map<serial::PortHandle, ReadResult> read_failures;      // every read fails while set
  std::map<serial::PortHandle, std::vector<std::uint8_t>> written;
  ConfigureResult configure_result;
  std::vector<serial::PortHandle> closed;
  int read_calls = 0;

  OpenResult Open(const std::string& name) override {
    auto it = opens.find(name);
    return it == opens.end() ? OpenResult{serial::kInvalidPortHandle, 2} : it->second;
  }
  void Close(serial::PortHandle handle) override { closed.push_back(handle); }
  // Configuring purges, as a real port does: replies waiting from before are gone.
  ConfigureResult Configure(serial::PortHandle handle) override {
    if (configure_result.status == ConfigureStatus::kDone) reads[handle].clear();
    return configure_result;
  }
  int WriteByte(serial::PortHandle handle, std::uint8_t byte) override {
    auto it = write_errors.find(handle);
    if (it != write_errors.end()) return it->second;
    written[handle].push_back(byte);
    return 0;
  }
  ReadResult ReadByte(serial::PortHandle handle) override {
    ++read_calls;
    if (auto broken = read_failures.find(handle); broken != read_failures.end()) {
      return broken->second;
    }
    auto& queue = reads[handle];
    if (queue.empty()) return {ReadStatus::kNothingWaiting, 0, 0};
    const ReadResult result = queue.front();
    queue.pop_front();
    return result;
  }
};

}  // namespace kovit::testing
