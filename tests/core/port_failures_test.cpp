/*
 * Runs the tester on real pseudo-terminals and checks what the operator is told when the system
 * refuses, loses or cannot configure a port. A case picks a port through the tester's own
 * handlers, then compares the view's messages with the text for the expected errno. Child
 * processes supply what one process cannot arrange alone: a port held elsewhere and a user without
 * permission. The last test counts descriptors to show that repeated choices close what they
 * opened.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "core/texts.h"
#include "serial/failure_texts.h"
#include "serial/posix_serial_device.h"
#include "tests/support/pty_pair.h"
#include "tests/support/tester_rig.h"

namespace kovit::testing {
namespace {

namespace fs = std::filesystem;

// The iterator's own descriptor is counted too. It is there on each call, so the difference
// between two counts is exact, while a single count is one too high.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// A child process holding a port open, as a terminal program left running would.
class PortHolder {
 public:
  // The child does not return from here: it keeps the port open in pause() until the destructor
  // kills it.
  explicit PortHolder(const std::string& path) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    child_ = ::fork();
    if (child_ == 0) {
      serial::PosixSerialDevice device;
      const bool held = device.Open(path).handle != serial::kInvalidPortHandle;
      const char answer = held ? 'y' : 'n';
      [[maybe_unused]] auto ignored = ::write(ready[1], &answer, 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    // Blocks until the child has tried the port, so the caller cannot run ahead of it. With the
    // parent's write end closed, a child that dies early ends the read with 0 instead of hanging
    // the test.
    char answer = 0;
    EXPECT_EQ(::read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y') << "the other process could not take the port";
    ::close(ready[0]);
  }
  // The wait returns once the child has ended and its descriptors are closed, so the next case
  // finds the port free.
  ~PortHolder() {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }

 private:
  pid_t child_ = -1;
};

using Bytes = std::vector<std::uint8_t>;

// The tester on two real pseudo-terminals: the failures here are the system's own.
class PortFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = fs::temp_directory_path() / ("kovit-ports-" + std::to_string(::getpid()));
    fs::create_directories(scratch_);
  }
  void TearDown() override { fs::remove_all(scratch_); }

  // After a failed choice the module stays out of polling: a running tick sends nothing.
  void ExpectAlarmModuleOutOfPolling() {
    EXPECT_EQ(tester_.AlarmsPortHandle(), serial::kInvalidPortHandle);
    EXPECT_EQ(view_.alarm_status, core::kPortClosed);
    tester_.bStartClick();
    tester_.Timer1Timer();
    EXPECT_EQ(alarm_line_.Received(), Bytes{});
  }

  fs::path scratch_;
  PtyPair alarm_line_;
  PtyPair relay_line_;
  TesterRig<serial::PosixSerialDevice> rig_{{alarm_line_.Path(), relay_line_.Path()}};
  FakeView& view_ = rig_.view;
  core::Tester& tester_ = rig_.tester;
};

TEST_F(PortFailures, HeldMissingVanishedOrNotADeviceEachGiveTheOpenMessage) {
  const fs::path listed = scratch_ / "ttyUSB0";
  fs::create_symlink(alarm_line_.Path(), listed);
  fs::create_directories(scratch_ / "folder");

  const struct {
    const char* name;
    std::function<std::string()> port;  // sets the case up, returns what the operator picks
    int error;
  } cases[] = {
      {"held by another process", [&] { return alarm_line_.Path(); }, EBUSY},
      {"missing", [&] { return std::string("/dev/kovit-no-such-port"); }, ENOENT},
      {"vanished after the refresh",
       [&] {
         fs::remove(listed);
         return listed.string();
       },
       ENOENT},
      {"a folder", [&] { return (scratch_ / "folder").string(); }, EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view_.messages.clear();
    std::unique_ptr<PortHolder> holder;
    if (c.error == EBUSY) holder = std::make_unique<PortHolder>(alarm_line_.Path());
    // Runs just before the choice, so the symlink exists until the last moment.
    const std::string port = c.port();
    tester_.cbAlarmsPortChange(port);
    EXPECT_EQ(view_.messages, std::vector<std::string>{serial::texts::OpenFailed(port, c.error)});
  }
  ExpectAlarmModuleOutOfPolling();
}

TEST_F(PortFailures, ForbiddenDeviceGivesPermissionDenied) {
  const std::string path = alarm_line_.Path();
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  // Mode 0600 is enough to refuse a child that has dropped root. Without root the child removes
  // every permission bit instead, so that even the owner is refused.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);

  // Root may open anything: try as nobody, in a child, with a tester of its own.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    } else if (::chmod(path.c_str(), 0) != 0) {
      ::_exit(3);
    }
    // Leaving by _exit skips destructors and TearDown, so the child does not delete the scratch
    // folder it shares with the parent. Exit 0 means refused, 1 opened, 2 and 3 a failed set-up.
    TesterRig<serial::PosixSerialDevice> rig;
    rig.tester.cbAlarmsPortChange(path);
    const std::string said = rig.view.messages.empty() ? "" : rig.view.messages.front();
    [[maybe_unused]] auto ignored = ::write(report[1], said.data(), said.size());
    ::_exit(rig.tester.AlarmsPortHandle() == serial::kInvalidPortHandle ? 0 : 1);
  }
  ::close(report[1]);
  char said[256] = {};
  const ssize_t got = ::read(report[0], said, sizeof said - 1);
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod(path.c_str(), before.st_mode & 07777);

  ASSERT_TRUE(WIFEXITED(status)) << "the child crashed";
  ASSERT_EQ(WEXITSTATUS(status), 0) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(std::string(said, std::max<ssize_t>(got, 0)), serial::texts::OpenFailed(path, EACCES));
}

TEST_F(PortFailures, NotATtyOpensButCannotBeConfigured) {
  const fs::path file = scratch_ / "not-a-tty";
  std::ofstream(file).put('x');
  tester_.cbAlarmsPortChange(file.string());
  // Opening worked and only reading the terminal settings failed, so the port keeps its handle and
  // shows as open.
  EXPECT_EQ(view_.messages, std::vector<std::string>{serial::texts::GetStateFailed(ENOTTY)});
  EXPECT_EQ(view_.alarm_status, core::kPortOpen);
  EXPECT_NE(tester_.AlarmsPortHandle(), serial::kInvalidPortHandle);
}

TEST_F(PortFailures, ChoosingPortsThousandsOfTimesLeaksNoDescriptor) {
  const int before = OpenDescriptors();
  for (int i = 0; i < 2000; ++i) {
    // The missing port comes up at i = 5, 15, 25 and the alarm line is picked for the relays at i
    // = 6, 13, 20. The last round, i = 1999, gives remainders 9 and 4, so both modules end on
    // their own lines.
    tester_.cbAlarmsPortChange(i % 10 == 5 ? "/dev/kovit-no-such-port" : alarm_line_.Path());
    tester_.cbRelaysPortChange(i % 7 == 6 ? alarm_line_.Path() : relay_line_.Path());
    if (i % 100 == 0) relay_line_.Received(std::chrono::milliseconds(0));  // keep the pty unclogged
  }
  // Both ports are open at the end: two descriptors more than at the start, no others.
  EXPECT_EQ(OpenDescriptors(), before + 2);
  // Choosing a port closes the one before it, also when the new one fails to open.
  tester_.cbAlarmsPortChange("/dev/kovit-no-such-port");
  tester_.cbRelaysPortChange("/dev/kovit-no-such-port");
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace kovit::testing
