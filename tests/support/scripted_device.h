#pragma once

#include <cerrno>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "serial/serial_device.h"

namespace kovit::testing {

// A serial device that does at once, and records, what the test says: every byte written,
// every reply and every failure, with no timing of its own. Opens are exclusive, as on a
// real port.
class ScriptedDevice : public serial::SerialDevice {
 public:
  std::map<std::string, OpenResult> opens;                     // by port name
  std::map<serial::PortHandle, int> write_errors;              // failing write per handle
  std::set<serial::PortHandle> write_event_failures;           // a write cannot even start
  std::map<serial::PortHandle, std::deque<ReadResult>> reads;  // NothingWaiting once empty
  std::map<serial::PortHandle, ReadResult> read_failures;      // every read fails while set
  std::map<serial::PortHandle, std::vector<std::uint8_t>> written;
  std::set<serial::PortHandle> open;
  ConfigureResult configure_result;
  int read_calls = 0;

  OpenResult Open(const std::string& name) override {
    auto it = opens.find(name);
    if (it == opens.end()) return {serial::kInvalidPortHandle, ENOENT};
    if (it->second.handle != serial::kInvalidPortHandle && open.contains(it->second.handle)) {
      return {serial::kInvalidPortHandle, EBUSY};
    }
    if (it->second.handle != serial::kInvalidPortHandle) open.insert(it->second.handle);
    return it->second;
  }
  void Close(serial::PortHandle handle) override { open.erase(handle); }
  // Configuring purges, as a real port does: replies waiting from before are gone.
  ConfigureResult Configure(serial::PortHandle handle) override {
    if (configure_result.status == ConfigureStatus::kDone) reads[handle].clear();
    return configure_result;
  }
  WriteResult WriteByte(serial::PortHandle handle, std::uint8_t byte) override {
    if (write_event_failures.contains(handle)) return {WriteStatus::kEventFailed, 8};
    auto it = write_errors.find(handle);
    if (it != write_errors.end()) return {WriteStatus::kFailed, it->second};
    written[handle].push_back(byte);
    return {WriteStatus::kWritten, 0};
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

// One module's line on a scripted device, seen from the module's end.
class ScriptedLine {
 public:
  ScriptedLine(ScriptedDevice& device, std::string path, serial::PortHandle handle)
      : device_(device), path_(std::move(path)), handle_(handle) {
    device_.opens[path_] = {handle_, 0};
  }

  const std::string& Path() const { return path_; }
  serial::PortHandle Handle() const { return handle_; }

  // Everything the tester has written since the last call.
  std::vector<std::uint8_t> Received() {
    std::vector<std::uint8_t> bytes;
    bytes.swap(device_.written[handle_]);
    return bytes;
  }
  // The module sends these; the tester's reads find them waiting.
  void Send(const std::vector<std::uint8_t>& bytes) {
    for (auto byte : bytes)
      device_.reads[handle_].push_back({serial::SerialDevice::ReadStatus::kRead, byte, 0});
  }
  int PendingAtFarEnd() const {
    const auto it = device_.reads.find(handle_);
    return it == device_.reads.end() ? 0 : static_cast<int>(it->second.size());
  }
  // The cable is pulled: writes fail, and so does reading the port's status.
  void Unplug() {
    device_.write_errors[handle_] = EIO;
    device_.read_failures[handle_] = {serial::SerialDevice::ReadStatus::kStatusFailed, 0, EIO};
  }

 private:
  ScriptedDevice& device_;
  std::string path_;
  serial::PortHandle handle_;
};

}  // namespace kovit::testing
