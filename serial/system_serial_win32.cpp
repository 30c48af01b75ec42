#include <windows.h>

#include "serial/registry_port_list.h"
#include "serial/system_serial.h"
#include "serial/win32_serial_device.h"

namespace kovit::serial {

std::unique_ptr<SerialDevice> MakeSystemSerialDevice() {
  return std::make_unique<Win32SerialDevice>();
}

std::unique_ptr<PortList> MakeSystemPortList() {
  return std::make_unique<RegistryPortList>();
}

std::string SystemErrorText(int code) {
  char text[512] = {};
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  std::string words(text, length);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) {
    words.pop_back();
  }
  return words.empty() ? "system error " + std::to_string(code) : words;
}

}  // namespace kovit::serial
