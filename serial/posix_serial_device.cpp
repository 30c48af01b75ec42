#include "serial/posix_serial_device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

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

  cfsetispeed(&settings, B19200);
  cfsetospeed(&settings, B19200);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD);
  settings.c_cflag |= CS8 | PARENB | PARODD;
  // Receiver on; carrier and other modem lines must not hang up or block the line.
  settings.c_cflag |= CREAD | CLOCAL;
  // A read takes what has arrived and never waits for more.
  settings.c_cc[VMIN] = 0;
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

SerialDevice::WriteResult PosixSerialDevice::WriteByte(PortHandle handle, std::uint8_t byte) {
  const ssize_t written = ::write(Descriptor(handle), &byte, 1);
  if (written == 1) return {WriteStatus::kWritten, 0};
  return {WriteStatus::kFailed, written < 0 ? errno : EIO};
}

SerialDevice::ReadResult PosixSerialDevice::ReadByte(PortHandle handle) {
  const int fd = Descriptor(handle);
  int waiting = 0;
  if (::ioctl(fd, FIONREAD, &waiting) != 0) return {ReadStatus::kStatusFailed, 0, errno};
  if (waiting <= 0) return {ReadStatus::kNothingWaiting, 0, 0};

  std::uint8_t byte = 0;
  const ssize_t got = ::read(fd, &byte, 1);
  if (got == 1) return {ReadStatus::kRead, byte, 0};
  // A byte was counted as waiting, so end-of-file here means the device went away.
  return {ReadStatus::kReadFailed, 0, got < 0 ? errno : EIO};
}

}  // namespace kovit::serial
