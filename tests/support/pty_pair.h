#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kovit::testing {

// A real pseudo-terminal standing in for a serial cable: the program under test opens
// Path(), the test plays the module on the master side. A fresh pty is in cooked mode,
// so anything that forgets to make the line raw shows up here.
class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& Path() const { return path_; }

  // Sends bytes as the module and waits until the far end can read them all.
  void Send(const std::vector<std::uint8_t>& bytes);
  // Sends bytes without waiting for them to arrive.
  void SendNow(const std::vector<std::uint8_t>& bytes);

  // Everything the program has written, waiting until `quiet` passes with nothing new.
  std::vector<std::uint8_t> Received(
      std::chrono::milliseconds quiet = std::chrono::milliseconds(30));
  // Waits until `count` bytes arrived (or `limit` passed), then returns what came.
  std::vector<std::uint8_t> ReceiveCount(std::size_t count,
                                         std::chrono::milliseconds limit = std::chrono::seconds(2));

  // Bytes waiting to be read on the program's side.
  int PendingAtFarEnd() const;

  // Pulls the cable: the program's side sees the device gone.
  void Unplug();

 private:
  int master_ = -1;
  int slave_ = -1;  // held so the line never hangs up between the program's opens
  std::string path_;
};

}  // namespace kovit::testing
