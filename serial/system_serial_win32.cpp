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
  // The system's words as wide text, then UTF-8, as everything above this layer reads text:
  // the ANSI form comes in the system's code page (CP1251 on a Russian Windows).
  wchar_t wide[512] = {};
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(code), 0, wide, sizeof wide / sizeof wide[0], nullptr);
  std::string words;
  if (length > 0) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0,
                                          nullptr, nullptr);
    words.resize(bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
    if (bytes > 0) {
      WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), words.data(), bytes, nullptr,
                          nullptr);
    }
  }
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) {
    words.pop_back();
  }
  return words.empty() ? "system error " + std::to_string(code) : words;
}

}  // namespace kovit::serial
