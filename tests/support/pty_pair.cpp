/*
 * Plays the device's end of a serial line over a pseudo-terminal: the test writes and reads the
 * master, while the program opens the slave by its path. The object keeps a slave descriptor too,
 * and asks it how many bytes are still unread. Receiving ends on silence, on a byte count or on a
 * deadline.
 */
#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace kovit::testing {

using Clock = std::chrono::steady_clock;

PtyPair::PtyPair() {
  char name[128] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  path_ = name;
}

PtyPair::~PtyPair() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

void PtyPair::SendNow(const std::vector<std::uint8_t>& bytes) {
  // The master is non-blocking, so a full buffer shows up here as a short or failed write and
  // throws instead of hanging the test.
  if (!bytes.empty() &&
      ::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("pty write failed");
  }
}

void PtyPair::Send(const std::vector<std::uint8_t>& bytes) {
  // Bytes left from an earlier send must not satisfy the wait: with 3 waiting and 5 sent, it goes
  // on until 8 are there. The reader has to hold off until then, since reading lowers the count.
  const int before = PendingAtFarEnd();
  SendNow(bytes);
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while (PendingAtFarEnd() < before + static_cast<int>(bytes.size())) {
    if (Clock::now() > deadline) throw std::runtime_error("bytes never reached the far end");
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

int PtyPair::PendingAtFarEnd() const {
  int waiting = 0;
  if (::ioctl(slave_, FIONREAD, &waiting) != 0) return -1;
  return waiting;
}

std::vector<std::uint8_t> PtyPair::Received(std::chrono::milliseconds quiet) {
  std::vector<std::uint8_t> bytes;
  pollfd pfd{master_, POLLIN, 0};
  // The timeout starts afresh after each chunk, so steady output can keep this going well beyond
  // `quiet`.
  while (::poll(&pfd, 1, static_cast<int>(quiet.count())) > 0 && (pfd.revents & POLLIN)) {
    std::uint8_t chunk[256];
    const ssize_t got = ::read(master_, chunk, sizeof chunk);
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

std::vector<std::uint8_t> PtyPair::ReceiveCount(std::size_t count,
                                                std::chrono::milliseconds limit) {
  std::vector<std::uint8_t> bytes;
  const auto deadline = Clock::now() + limit;
  while (bytes.size() < count) {
    // Worked out anew each round, so trickling bytes cannot stretch the limit. A chunk may bring
    // more than is still needed, so the result can be longer than `count`.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd pfd{master_, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
    std::uint8_t chunk[256];
    const ssize_t got = ::read(master_, chunk, sizeof chunk);
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

void PtyPair::Unplug() {
  ::close(master_);
  // Keeps the destructor from closing the same descriptor number again, when it may already belong
  // to another file.
  master_ = -1;
}

}  // namespace kovit::testing
