#include "serial/win32_serial_device.h"

#include <windows.h>

#include "serial/system_serial.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

namespace kovit::serial {
namespace {

using namespace std::chrono_literals;

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(Win32DeviceName, OnlyComTenAndAboveGetTheDevicePrefix) {
  const std::pair<const char*, const char*> cases[] = {
      {"COM1", "COM1"},
      {"COM9", "COM9"},
      {"COM10", "\\\\.\\COM10"},
      {"com12", "\\\\.\\com12"},
      {"COM256", "\\\\.\\COM256"},
      {"\\\\.\\COM3", "\\\\.\\COM3"},
      {"COMX1", "COMX1"},
      {"C:\\ports\\x", "C:\\ports\\x"},
  };
  for (const auto& [port, device] : cases) EXPECT_EQ(Win32DeviceName(port), device) << port;
}

// The system's words come as UTF-8 whatever the system's language: read as UTF-8 they come
// back the same, and in the language's own letters (on a Russian system, Cyrillic), never
// as the code page's bytes or question marks.
TEST(Win32SystemErrorText, IsTheSystemsWordsInUtf8) {
  for (const int code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_GEN_FAILURE}) {
    SCOPED_TRACE(code);
    const std::string text = SystemErrorText(code);
    ASSERT_FALSE(text.empty());
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
    EXPECT_GT(wide, 0) << "not UTF-8: " << text;
    EXPECT_EQ(text.find('?'), std::string::npos) << text;
    wchar_t system[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(code), 0, system, 512, nullptr);
    std::wstring expected(system, length);
    while (!expected.empty() &&
           (expected.back() == L'\n' || expected.back() == L'\r' || expected.back() == L'.')) {
      expected.pop_back();
    }
    std::wstring got(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), got.data(), wide);
    EXPECT_TRUE(got == expected);
  }
}

TEST(Win32SerialDevice, MissingPortGivesTheSystemsCode) {
  Win32SerialDevice device;
  const auto opened = device.Open("COM250");
  EXPECT_EQ(opened.handle, kInvalidPortHandle);
  EXPECT_EQ(opened.error, ERROR_FILE_NOT_FOUND);
}

// A COM port whose far end plays the alarm module, answering 0xAA with its inputs: where
// the test machine maps one (KOVIT_TEST_ALARM_PORT, KOVIT_TEST_ALARM_INPUTS).
class AlarmModulePort : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* port = std::getenv("KOVIT_TEST_ALARM_PORT");
    const char* inputs = std::getenv("KOVIT_TEST_ALARM_INPUTS");
    if (!port || !inputs) GTEST_SKIP() << "no alarm module mapped (KOVIT_TEST_ALARM_PORT)";
    port_ = port;
    inputs_ = static_cast<std::uint8_t>(std::strtoul(inputs, nullptr, 0));
    const auto opened = device_.Open(port_);
    ASSERT_NE(opened.handle, kInvalidPortHandle) << "error " << opened.error;
    handle_ = opened.handle;
  }
  void TearDown() override {
    if (handle_ != kInvalidPortHandle) device_.Close(handle_);
  }
  // Reads until a byte comes, or a generous deadline passes.
  SerialDevice::ReadResult ReadWithin(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto result = device_.ReadByte(handle_);
      if (result.status != SerialDevice::ReadStatus::kNothingWaiting) return result;
      if (std::chrono::steady_clock::now() > deadline) return result;
      std::this_thread::sleep_for(1ms);
    }
  }

  Win32SerialDevice device_;
  std::string port_;
  std::uint8_t inputs_ = 0;
  PortHandle handle_ = kInvalidPortHandle;
};

TEST_F(AlarmModulePort, ConfigureSetsTheLineAndABinaryPortAgainAndAgain) {
  for (int time = 0; time < 2; ++time) {
    ASSERT_EQ(device_.Configure(handle_).status, SerialDevice::ConfigureStatus::kDone)
        << "configured " << time << " times before";
  }
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  ASSERT_TRUE(GetCommState(reinterpret_cast<HANDLE>(handle_), &dcb));
  EXPECT_EQ(dcb.BaudRate, static_cast<DWORD>(CBR_19200));
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_TRUE(dcb.fBinary);
  EXPECT_FALSE(dcb.fOutX);
  EXPECT_FALSE(dcb.fInX);
  EXPECT_FALSE(dcb.fNull);
  EXPECT_FALSE(dcb.fErrorChar);
  // A pseudo-terminal keeps no parity; a real port does.
  if (!UnderWine()) {
    EXPECT_EQ(dcb.Parity, ODDPARITY);
  }

  COMMTIMEOUTS timeouts{};
  ASSERT_TRUE(GetCommTimeouts(reinterpret_cast<HANDLE>(handle_), &timeouts));
  EXPECT_TRUE(timeouts.WriteTotalTimeoutConstant != 0 || timeouts.WriteTotalTimeoutMultiplier != 0)
      << "a write held off by flow control would wait for ever";
  // A read returns at once with what has arrived.
  EXPECT_EQ(timeouts.ReadIntervalTimeout, MAXDWORD);
  EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 0u);
}

TEST_F(AlarmModulePort, PollIsAnsweredAndReadOneByteAtATime) {
  ASSERT_EQ(device_.Configure(handle_).status, SerialDevice::ConfigureStatus::kDone);
  EXPECT_EQ(device_.ReadByte(handle_).status, SerialDevice::ReadStatus::kNothingWaiting);
  for (int poll = 0; poll < 3; ++poll) {
    ASSERT_EQ(device_.WriteByte(handle_, 0xAA).status, SerialDevice::WriteStatus::kWritten);
  }
  for (int reply = 0; reply < 3; ++reply) {
    auto result = ReadWithin(UnderWine() ? 2s : 10s);
    // Wine's serial emulation now and then counts a reply as waiting, and a read then
    // takes nothing and the reply is not seen again; the module answers a further poll.
    for (int again = 0;
         UnderWine() && again < 3 && result.status != SerialDevice::ReadStatus::kRead; ++again) {
      ASSERT_EQ(device_.WriteByte(handle_, 0xAA).status, SerialDevice::WriteStatus::kWritten);
      result = ReadWithin(2s);
    }
    ASSERT_EQ(result.status, SerialDevice::ReadStatus::kRead)
        << "reply " << reply << ", system error " << result.error;
    EXPECT_EQ(result.byte, inputs_);
  }
}

TEST_F(AlarmModulePort, SecondOpenIsRefused) {
  if (UnderWine()) GTEST_SKIP() << "Wine does not enforce the exclusive open; real Windows does";
  const auto second = device_.Open(port_);
  EXPECT_EQ(second.handle, kInvalidPortHandle);
  EXPECT_EQ(second.error, ERROR_ACCESS_DENIED);
}

}  // namespace
}  // namespace kovit::serial
