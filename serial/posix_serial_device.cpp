#include "serial/posix_serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "protocol/module_protocol.h"

namespace kovit::serial {

namespace {

int Descriptor(PortHandle handle) {
  return static_cast<int>(handle);
}

// Pseudo-terminals and some virtual ports carry no parity: the kernel drops PARENB, and
// glibc then reports the whole change as refused. Everything else having been taken,
// such a port is as configured as it can be.
bool OnlyParityWasRefused(int fd, const termios& wanted) {
  termios now{};
  if (::tcgetattr(fd, &now) != 0) return false;
  constexpr tcflag_t kParity = PARENB | PARODD;
  return (now.c_cflag & ~kParity) == (wanted.c_cflag & ~kParity) && now.c_iflag == wanted.c_iflag &&
         now.c_oflag == wanted.c_oflag && now.c_lflag == wanted.c_lflag &&
         now.c_cc[VMIN] == wanted.c_cc[VMIN] && now.c_cc[VTIME] == wanted.c_cc[VTIME] &&
         cfgetispeed(&now) == cfgetispeed(&wanted) && cfgetospeed(&now) == cfgetospeed(&wanted);
}

}  // namespace

void ApplyModuleLineSettings(termios& settings) {
  // Every byte value is data: no line editing, echo or signals, no CR/LF translation, no
  // stripping to seven bits, no break or parity-mark sequences inserted into the input.
  cfmakeraw(&settings);
  // No XON/XOFF either way: 0x11 and 0x13 are input states like any other. (cfmakeraw
  // leaves IXOFF and IXANY as they were.)
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // Hardware flow control (CRTSCTS) and the parity check (INPCK) stay as the port reports
  // them: they are the port's wiring and the driver's business, not a property of the
  // modules' protocol, as on the bench's other ports. A write that flow control holds
  // back fails with EAGAIN at once, since the port is non-blocking.

  static_assert(
      protocol::kBaudRate == 19200 && protocol::kDataBits == 8 && protocol::kStopBits == 1,
      "termios speed and size constants below");
  cfsetispeed(&settings, B19200);
  cfsetospeed(&settings, B19200);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD);
  settings.c_cflag |= CS8 | PARENB | PARODD;
  // Receiver on; carrier and other modem lines must not hang up or block the line.
  settings.c_cflag |= CREAD | CLOCAL;
  // Raw mode's one-byte minimum with no timer stays: the port is non-blocking, so a read
  // never waits, and an empty line answers EAGAIN where a hung-up one answers 0 or EIO.
  // A tick tells the two apart without a second call.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}

SerialDevice::OpenResult PosixSerialDevice::Open(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {kInvalidPortHandle, errno};

  // TIOCEXCL keeps other processes out but not root; the lock on the open file also
  // stops root and a second open through another path to the same device.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = (errno == EWOULDBLOCK) ? EBUSY : errno;
    ::close(fd);
    return {kInvalidPortHandle, error};
  }
  // Not a tty: open anyway, as the configuration step reports that to the operator.
  ::ioctl(fd, TIOCEXCL);
  return {fd, 0};
}

void PosixSerialDevice::Close(PortHandle handle) {
  const int fd = Descriptor(handle);
  // Leave the device openable for the next program; the lock goes with the descriptor.
  ::ioctl(fd, TIOCNXCL);
  ::close(fd);
}

SerialDevice::ConfigureResult PosixSerialDevice::Configure(PortHandle handle) {
  const int fd = Descriptor(handle);
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return {ConfigureStatus::kGetStateFailed, errno};
  ApplyModuleLineSettings(settings);
  if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
    const int error = errno;
    if (!OnlyParityWasRefused(fd, settings)) return {ConfigureStatus::kSetStateFailed, error};
  }
  ::tcflush(fd, TCIOFLUSH);
  return {ConfigureStatus::kDone, 0};
}

SerialDevice::WriteResult PosixSerialDevice::WriteBytes(PortHandle handle,
                                                        std::span<const std::uint8_t> bytes) {
  const ssize_t written = ::write(Descriptor(handle), bytes.data(), bytes.size());
  if (written == static_cast<ssize_t>(bytes.size())) return {WriteStatus::kWritten, 0};
  // Part of the bytes went: the line's buffer is full.
  return {WriteStatus::kFailed, written < 0 ? errno : EAGAIN};
}

SerialDevice::ReadManyResult PosixSerialDevice::ReadUpTo(PortHandle handle,
                                                         std::span<std::uint8_t> buffer) {
  const int fd = Descriptor(handle);
  const ssize_t got = ::read(fd, buffer.data(), buffer.size());
  if (got > 0) return {ReadStatus::kRead, static_cast<int>(got), 0};
  // An empty line answers EAGAIN; a hung-up one 0 or an error.
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return {ReadStatus::kNothingWaiting, 0, 0};
  }
  // A port that cannot say what is waiting is gone as a whole (a pulled adapter); one that
  // can but fails the read has a read fault.
  const int read_error = got < 0 ? errno : 0;
  int waiting = 0;
  if (::ioctl(fd, FIONREAD, &waiting) != 0) return {ReadStatus::kStatusFailed, 0, errno};
  if (got == 0) return {ReadStatus::kNothingWaiting, 0, 0};  // hung up, or a file at its end
  return {ReadStatus::kReadFailed, 0, read_error};
}

SerialDevice::ReadManyResult PosixSerialDevice::ReadWithin(PortHandle handle,
                                                           std::span<std::uint8_t> buffer,
                                                           std::chrono::milliseconds wait) {
  pollfd readable{Descriptor(handle), POLLIN, 0};
  // A hang-up or an error also ends the wait: the read then reports it.
  if (::poll(&readable, 1, static_cast<int>(wait.count())) == 0) {
    return {ReadStatus::kNothingWaiting, 0, 0};
  }
  return ReadUpTo(handle, buffer);
}

}  // namespace kovit::serial
