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
  int write_calls = 0;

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
  WriteResult WriteBytes(serial::PortHandle handle, std::span<const std::uint8_t> bytes) override {
    ++write_calls;
    if (write_event_failures.contains(handle)) return {WriteStatus::kEventFailed, 8};
    auto it = write_errors.find(handle);
    if (it != write_errors.end()) return {WriteStatus::kFailed, it->second};
    written[handle].insert(written[handle].end(), bytes.begin(), bytes.end());
    return {WriteStatus::kWritten, 0};
  }
  // Takes the scripted replies in order; a failure among the ones a read would reach
  // fails that read as a whole.
  ReadManyResult ReadUpTo(serial::PortHandle handle, std::span<std::uint8_t> buffer) override {
    ++read_calls;
    if (auto broken = read_failures.find(handle); broken != read_failures.end()) {
      return {broken->second.status, 0, broken->second.error};
    }
    auto& queue = reads[handle];
    int count = 0;
    while (!queue.empty() && count < static_cast<int>(buffer.size())) {
      const ReadResult next = queue.front();
      queue.pop_front();
      if (next.status != ReadStatus::kRead) return {next.status, 0, next.error};
      buffer[count++] = next.byte;
    }
    return {count > 0 ? ReadStatus::kRead : ReadStatus::kNothingWaiting, count, 0};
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
