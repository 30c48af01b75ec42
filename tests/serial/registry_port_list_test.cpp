#include "serial/registry_port_list.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace kovit::serial {
namespace {

// A key of the test's own under the current user, with values as the system writes them
// under SERIALCOMM: a device name, and the port's name as data.
class RegistryKey : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "Software\\kovit-tester-test\\SERIALCOMM";
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\kovit-tester-test");
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key_, nullptr),
        ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\kovit-tester-test");
  }
  void Add(const char* device, const char* port) {
    ASSERT_EQ(RegSetValueExA(key_, device, 0, REG_SZ, reinterpret_cast<const BYTE*>(port),
                             static_cast<DWORD>(strlen(port) + 1)),
              ERROR_SUCCESS);
  }
  HKEY key_ = nullptr;
};

TEST_F(RegistryKey, ListsThePortNamesInTheKeysOrder) {
  // Neither sorted by name nor by number: the list must keep the key's order.
  Add("\\Device\\Serial0", "COM4");
  Add("\\Device\\Serial1", "COM10");
  Add("\\Device\\Serial2", "COM3");
  const DWORD number = 7;
  ASSERT_EQ(RegSetValueExA(key_, "not a port", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                           sizeof number),
            ERROR_SUCCESS);

  RegistryPortList list(RegistryPortList::Hive::kCurrentUser, kKey);
  EXPECT_EQ(list.Ports(), (std::vector<std::string>{"COM4", "COM10", "COM3"}));
}

TEST(RegistryPortList, IsEmptyWhenTheKeyCannotBeOpened) {
  RegistryPortList list(RegistryPortList::Hive::kCurrentUser,
                        "Software\\kovit-tester-test\\no such key");
  EXPECT_TRUE(list.Ports().empty());
}

// The system's own list: where the test machine maps ports for the tests, they are in it.
TEST(RegistryPortList, SystemListHoldsTheMappedTestPorts) {
  const char* alarm = std::getenv("KOVIT_TEST_ALARM_PORT");
  const char* relay = std::getenv("KOVIT_TEST_RELAY_PORT");
  if (!alarm || !relay)
    GTEST_SKIP() << "no test ports mapped (KOVIT_TEST_ALARM_PORT, ..._RELAY_PORT)";
  const auto ports = RegistryPortList().Ports();
  EXPECT_NE(std::find(ports.begin(), ports.end(), alarm), ports.end());
  EXPECT_NE(std::find(ports.begin(), ports.end(), relay), ports.end());
}

}  // namespace
}  // namespace kovit::serial
