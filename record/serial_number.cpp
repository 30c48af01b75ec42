#include "record/serial_number.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace kovit::record {

namespace {

// Windows opens these as devices, whatever the folder or the extension ("COM1.txt" is the
// port): a record named after one could never be written there.
bool IsWindowsDeviceName(std::string_view serial) {
  std::string base(serial.substr(0, serial.find('.')));
  std::transform(base.begin(), base.end(), base.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (base == device) return true;
  }
  const bool numbered = base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT"));
  return numbered && base[3] >= '1' && base[3] <= '9';
}

}  // namespace

std::optional<std::string> SerialNumberProblem(const std::string& serial) {
  if (serial.empty()) return "is empty";
  if (serial.size() > kSerialNumberLongest) return "is longer than 64 characters";
  for (const char c : serial) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!allowed) return "may hold only letters, digits, '.', '_' and '-'";
  }
  if (serial.front() == '.' || serial.back() == '.') return "may not begin or end with '.'";
  if (IsWindowsDeviceName(serial)) return "is a name Windows keeps for a device";
  return std::nullopt;
}

}  // namespace kovit::record
