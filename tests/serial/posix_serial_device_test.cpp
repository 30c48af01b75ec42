/*
 * Runs the serial device against real pseudo-terminals: the test holds the far end, and the device
 * opens the other end by its path as it would a port. The first tests check the line settings as
 * plain data, with no port being configured. The others follow a port's life: open, configure,
 * move bytes, close. Configuring must come before any exchange, since a fresh pseudo-terminal
 * edits lines and translates bytes, and it also discards what had arrived earlier.
 */
#include "serial/posix_serial_device.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/pty_pair.h"

namespace kovit::serial {
namespace {

using testing::PtyPair;
using Bytes = std::vector<std::uint8_t>;

termios CookedSettingsOf(const PtyPair& pty) {
  // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
  const int fd = ::open(pty.Path().c_str(), O_RDWR | O_NOCTTY);
  termios settings{};
  ::tcgetattr(fd, &settings);
  ::close(fd);
  return settings;
}

TEST(ModuleLineSettings, AreTheSystemsRawModeWithoutSoftwareFlowControlAt19200EightOddOne) {
  PtyPair pty;
  termios settings = CookedSettingsOf(pty);
  ASSERT_TRUE(settings.c_lflag & ICANON) << "a fresh pty should start cooked";
  // Switched on first so that their clearing can be seen: cfmakeraw alone leaves these two as they
  // were.
  settings.c_iflag |= IXOFF | IXANY;
  settings.c_cflag |= CSTOPB | CS7;

  // The expectation is built from the same starting settings by the system's own calls, so a flag
  // that neither side touches compares equal whatever the platform's default.
  termios expected = settings;
  cfmakeraw(&expected);
  expected.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY);
  expected.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB);
  // PARENB with PARODD gives odd parity, CREAD turns the receiver on, and CLOCAL ignores the modem
  // control lines.
  expected.c_cflag |= CS8 | PARENB | PARODD | CREAD | CLOCAL;
  cfsetispeed(&expected, B19200);
  cfsetospeed(&expected, B19200);

  ApplyModuleLineSettings(settings);

  EXPECT_EQ(settings.c_iflag, expected.c_iflag);
  EXPECT_EQ(settings.c_oflag, expected.c_oflag);
  EXPECT_EQ(settings.c_cflag, expected.c_cflag);
  EXPECT_EQ(settings.c_lflag, expected.c_lflag);
  EXPECT_EQ(cfgetispeed(&settings), B19200);
  EXPECT_EQ(cfgetospeed(&settings), B19200);
  // The control characters include VMIN and VTIME, which decide how a read waits.
  for (int i = 0; i < NCCS; ++i) EXPECT_EQ(settings.c_cc[i], expected.c_cc[i]) << "c_cc " << i;
}

// Hardware flow control and the parity check are the port's, not the protocol's.
TEST(ModuleLineSettings, KeepWhatThePortReportsForTheRest) {
  // Both values are tried, because a function that forced flow control off, or on, would pass with
  // one of them.
  for (const bool hardware_flow : {false, true}) {
    termios settings{};
    if (hardware_flow) settings.c_cflag |= CRTSCTS;
    settings.c_iflag |= INPCK;
    settings.c_cc[VINTR] = 3;
    ApplyModuleLineSettings(settings);
    EXPECT_EQ((settings.c_cflag & CRTSCTS) != 0, hardware_flow);
    EXPECT_TRUE(settings.c_iflag & INPCK);
    EXPECT_EQ(settings.c_cc[VINTR], 3);
  }
}

// Closes after each test the ports opened through OpenOk. A test that closes one itself must also
// take it out of opened_.
class OpenPort : public ::testing::Test {
 protected:
  void TearDown() override {
    for (PortHandle handle : opened_) device_.Close(handle);
  }
  PortHandle OpenOk(const std::string& path) {
    const auto result = device_.Open(path);
    // Does not stop the test, as a fatal check cannot be used in a function that returns a value;
    // the caller goes on with an invalid handle.
    EXPECT_NE(result.handle, kInvalidPortHandle) << "errno " << result.error;
    if (result.handle != kInvalidPortHandle) opened_.push_back(result.handle);
    return result.handle;
  }

  PosixSerialDevice device_;
  PtyPair pty_;
  std::vector<PortHandle> opened_;
};

TEST_F(OpenPort, ConfigureMakesTheTtyRawAndPurgesWhatWasWaiting) {
  const PortHandle port = OpenOk(pty_.Path());
  // These bytes arrive under the old settings; without the purge they would be taken for the
  // module's first replies.
  pty_.SendNow({0x41, 0x42});  // held by the cooked line, waiting for a newline
  ASSERT_EQ(device_.Configure(port).status, SerialDevice::ConfigureStatus::kDone);

  termios now{};
  ASSERT_EQ(::tcgetattr(static_cast<int>(port), &now), 0);
  EXPECT_FALSE(now.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(now.c_iflag & (ICRNL | IXON));
  EXPECT_FALSE(now.c_oflag & OPOST);
  EXPECT_EQ(cfgetospeed(&now), B19200);
  EXPECT_EQ(device_.ReadByte(port).status, SerialDevice::ReadStatus::kNothingWaiting);

  // A pty cannot keep parity; configuring it again must not turn that into a failure.
  EXPECT_EQ(device_.Configure(port).status, SerialDevice::ConfigureStatus::kDone);
}

TEST_F(OpenPort, ControlBytesCrossTheLineUnalteredBothWays) {
  const PortHandle port = OpenOk(pty_.Path());
  ASSERT_EQ(device_.Configure(port).status, SerialDevice::ConfigureStatus::kDone);
  // Bytes a terminal may act on or change: line feed and carriage return, XON and XOFF, zero, the
  // interrupt and erase characters, and 0xFF, which is doubled on a line that marks parity errors.
  const Bytes awkward = {0x0A, 0x0D, 0x11, 0x13, 0x00, 0x03, 0x7F, 0xFF};

  for (std::uint8_t byte : awkward)
    ASSERT_EQ(device_.WriteByte(port, byte).status, SerialDevice::WriteStatus::kWritten);
  EXPECT_EQ(pty_.ReceiveCount(awkward.size()), awkward);
  // Nothing may follow the eight bytes, such as a carriage return added to the line feed.
  EXPECT_EQ(pty_.Received(), Bytes{});

  pty_.Send(awkward);
  Bytes read;
  for (std::size_t i = 0; i < awkward.size(); ++i) {
    const auto result = device_.ReadByte(port);
    ASSERT_EQ(result.status, SerialDevice::ReadStatus::kRead);
    read.push_back(result.byte);
  }
  EXPECT_EQ(read, awkward);
}

TEST_F(OpenPort, WriteFailsWithEagainOnceTheFarEndStopsReading) {
  const PortHandle port = OpenOk(pty_.Path());
  ASSERT_EQ(device_.Configure(port).status, SerialDevice::ConfigureStatus::kDone);
  // Nobody reads the master: the line's buffers fill, and then a write must fail at once
  // instead of blocking the window.
  int error = 0;
  // The bound ends the loop even if no write ever fails; error then stays 0 and the check below
  // reports it.
  for (int i = 0; i < 1'000'000 && error == 0; ++i) error = device_.WriteByte(port, 0x55).error;
  EXPECT_EQ(error, EAGAIN);
}

TEST_F(OpenPort, HungUpLineFailsTheReadWithTheSystemsCode) {
  const PortHandle port = OpenOk(pty_.Path());
  ASSERT_EQ(device_.Configure(port).status, SerialDevice::ConfigureStatus::kDone);
  pty_.Send({0x01});
  // The byte sent just before is not delivered: the hang-up wins, and it must not look like a
  // quiet line.
  pty_.Unplug();
  const auto result = device_.ReadByte(port);
  EXPECT_NE(result.status, SerialDevice::ReadStatus::kRead);
  EXPECT_NE(result.status, SerialDevice::ReadStatus::kNothingWaiting);
  EXPECT_EQ(result.error, EIO);
}

TEST_F(OpenPort, ReadTakesOneWaitingByteAtATimeAndNeverWaits) {
  const PortHandle port = OpenOk(pty_.Path());
  device_.Configure(port);
  EXPECT_EQ(device_.ReadByte(port).status, SerialDevice::ReadStatus::kNothingWaiting);

  pty_.Send({0x01, 0x02, 0x03});
  for (std::uint8_t expected : {0x01, 0x02, 0x03}) {
    const auto result = device_.ReadByte(port);
    ASSERT_EQ(result.status, SerialDevice::ReadStatus::kRead);
    EXPECT_EQ(result.byte, expected);
    // After byte 1 two are left, after byte 2 one, after byte 3 none: the device takes no more
    // from the system than it returns, so it holds no hidden bytes.
    EXPECT_EQ(pty_.PendingAtFarEnd(), 3 - expected);
  }
  EXPECT_EQ(device_.ReadByte(port).status, SerialDevice::ReadStatus::kNothingWaiting);
}

TEST_F(OpenPort, ManyBytesGoAndComeInOneCallEachUpToTheBuffer) {
  const PortHandle port = OpenOk(pty_.Path());
  ASSERT_EQ(device_.Configure(port).status, SerialDevice::ConfigureStatus::kDone);
  const Bytes states = {0x02, 0x12, 0x12, 0x12};
  ASSERT_EQ(device_.WriteBytes(port, states).status, SerialDevice::WriteStatus::kWritten);
  EXPECT_EQ(pty_.ReceiveCount(states.size()), states);

  pty_.Send({1, 2, 3, 4, 5, 6, 7});
  // Smaller than the seven bytes sent, so the first call fills it and the second returns the last
  // two. Only the first count bytes are valid: after the second call the tail still holds old
  // data.
  std::array<std::uint8_t, 5> buffer{};
  const auto first = device_.ReadUpTo(port, buffer);
  ASSERT_EQ(first.status, SerialDevice::ReadStatus::kRead);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + first.count), (Bytes{1, 2, 3, 4, 5}));
  const auto rest = device_.ReadUpTo(port, buffer);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + rest.count), (Bytes{6, 7}));
  EXPECT_EQ(device_.ReadUpTo(port, buffer).status, SerialDevice::ReadStatus::kNothingWaiting);
}

TEST_F(OpenPort, IsExclusiveAgainstEveryOtherOpenUntilClosed) {
  const PortHandle port = OpenOk(pty_.Path());

  const auto again = device_.Open(pty_.Path());
  EXPECT_EQ(again.handle, kInvalidPortHandle);
  EXPECT_EQ(again.error, EBUSY);

  // Another path to the same terminal, to show that the exclusion belongs to the device and not to
  // the name it was opened by.
  const auto link =
      std::filesystem::temp_directory_path() / ("kovit-link-" + std::to_string(::getpid()));
  std::filesystem::remove(link);
  std::filesystem::create_symlink(pty_.Path(), link);
  const auto through_link = device_.Open(link.string());
  std::filesystem::remove(link);
  EXPECT_EQ(through_link.handle, kInvalidPortHandle);
  EXPECT_EQ(through_link.error, EBUSY);

  // Another process, root or not, is kept out as well.
  const pid_t child = ::fork();
  if (child == 0) {
    // The child uses a device of its own and leaves through _exit, so it does not run the test
    // framework's exit handlers or the fixture's clean-up a second time.
    PosixSerialDevice other;
    ::_exit(other.Open(pty_.Path()).handle == kInvalidPortHandle ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that was killed by a signal counts as a failure too, not only one that managed to open
  // the port.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process opened it";

  device_.Close(port);
  // The port is already closed; left in the list, it would be closed again in TearDown, when its
  // number may belong to the port opened next.
  opened_.clear();
  OpenOk(pty_.Path());
}

TEST_F(OpenPort, FailuresReportTheOsErrorCode) {
  EXPECT_EQ(device_.Open("/dev/kovit-no-such-port").error, ENOENT);

  // Not a tty: it opens, and the configuration step says why it cannot be a port.
  char file_name[] = "/tmp/kovit-not-a-tty-XXXXXX";
  ::close(::mkstemp(file_name));
  const PortHandle file = OpenOk(file_name);
  const auto configured = device_.Configure(file);
  // The file can go while it is still open, and going before the checks it is removed whether they
  // pass or not.
  std::remove(file_name);
  EXPECT_EQ(configured.status, SerialDevice::ConfigureStatus::kGetStateFailed);
  EXPECT_EQ(configured.error, ENOTTY);

  const PortHandle port = OpenOk(pty_.Path());
  device_.Configure(port);
  pty_.Unplug();
  EXPECT_EQ(device_.WriteByte(port, 0x55).error, EIO);
}

}  // namespace
}  // namespace kovit::serial
