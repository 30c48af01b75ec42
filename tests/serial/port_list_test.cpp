/*
 * Checks which serial ports are offered and in what order, using a directory tree built to look
 * like the kernel's tty class instead of the machine's own. Each test on the tree adds entries,
 * then builds a port list over the root and compares the paths it gives. The remaining tests need
 * no files: one appends named ports to a fixed list, the other compares pairs of names.
 */
#include "serial/port_list.h"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

namespace kovit::serial {
namespace {

namespace fs = std::filesystem;

class SysfsTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // trees.
    root_ = fs::temp_directory_path() /
            ("kovit-sysfs-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that crashed may have left a tree under the same name, and its entries would show up
    // as ports.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // An entry of the tty class; `uart_type` < 0 means the driver has no type file.
  void AddTty(const std::string& name, bool has_device, int uart_type = -1) {
    fs::create_directories(root_ / name);
    if (has_device) fs::create_directories(root_ / name / "device");
    if (uart_type >= 0) std::ofstream(root_ / name / "type") << uart_type << "\n";
  }

  fs::path root_;
};

// An entry needs a device to be listed, and a type file that says 0 rules it out. ttyUSB0 and
// ttyACM1 have no type file and are still listed.
TEST_F(SysfsTree, ListsDeviceBackedPortsInNaturalOrder) {
  AddTty("ttyS10", true, 4);
  AddTty("ttyUSB0", true);
  AddTty("ttyS2", true, 4);
  AddTty("ttyS3", true, 0);  // empty legacy slot
  AddTty("tty1", false);     // virtual console
  AddTty("ttyACM1", true);
  AddTty("ptmx", false);

  SysfsPortList list(root_, "/dev");
  EXPECT_EQ(list.Ports(), (std::vector<std::string>{"/dev/ttyACM1", "/dev/ttyS2", "/dev/ttyS10",
                                                    "/dev/ttyUSB0"}));
}

TEST_F(SysfsTree, LeavesOutThePortsTheKernelConsoleIsOn) {
  AddTty("ttyS0", true, 4);
  AddTty("ttyS1", true, 4);
  AddTty("ttyUSB0", true);
  AddTty("tty0", false);
  fs::create_directories(root_ / "console");
  // ttyS0 has a device and a type like ttyS1, so this file alone makes the difference between
  // them.
  std::ofstream(root_ / "console" / "active") << "ttyS0 tty0\n";

  EXPECT_EQ(SysfsPortList(root_, "/dev").Ports(),
            (std::vector<std::string>{"/dev/ttyS1", "/dev/ttyUSB0"}));
}

TEST_F(SysfsTree, IsEmptyWhenTheSystemKnowsNoPort) {
  AddTty("tty0", false);
  EXPECT_TRUE(SysfsPortList(root_).Ports().empty());
  // A tree that does not exist gives an empty list, not an exception.
  EXPECT_TRUE(SysfsPortList(root_ / "missing").Ports().empty());
}

TEST(PortListWithExtras, AddsTheNamedPortsAfterTheSystemsOnesEveryTime) {
  FixedPortList system({"/dev/ttyS1", "/dev/ttyUSB0"});
  // /dev/ttyUSB0 is named on both sides: it appears once, in the system's place.
  PortListWithExtras list(system, {"/tmp/kovit-x/alarm", "/dev/ttyUSB0", "/tmp/kovit-x/relay"});
  const std::vector<std::string> expected{"/dev/ttyS1", "/dev/ttyUSB0", "/tmp/kovit-x/alarm",
                                          "/tmp/kovit-x/relay"};
  EXPECT_EQ(list.Ports(), expected);
  EXPECT_EQ(list.Ports(), expected) << "a second refresh lists them again";
}

// Digits compare as numbers, so 2 comes before 10. Names that differ only in a leading zero still
// have a fixed order, and a name is not less than itself, as sorting requires.
TEST(NaturalLess, OrdersDigitRunsByValue) {
  const struct {
    const char* a;
    const char* b;
    bool less;
  } cases[] = {
      {"ttyS2", "ttyS10", true},     {"ttyS10", "ttyS2", false}, {"ttyS9", "ttyUSB0", true},
      {"ttyUSB01", "ttyUSB1", true}, {"ttyS1", "ttyS1", false},  {"tty", "ttyS0", true},
  };
  for (const auto& c : cases) EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

}  // namespace
}  // namespace kovit::serial
