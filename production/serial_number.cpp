/*
 * Checks the length first, then the characters, and returns the first problem found as the end of
 * a sentence.
 */
#include "production/serial_number.h"

namespace kovit::production {

std::optional<std::string> SerialNumberProblem(const std::string& serial) {
  constexpr std::size_t kLongest = 64;
  if (serial.empty()) return "is empty";
  if (serial.size() > kLongest) return "is longer than 64 characters";
  // Both consist of allowed characters, so the loop below would let them through.
  if (serial == "." || serial == "..") return "is no name";
  for (const char c : serial) {
    // Plain ASCII ranges do not depend on the locale, and the bytes of a UTF-8 letter such as é
    // fail them.
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!allowed) return "may hold only letters, digits, '.', '_' and '-'";
  }
  return std::nullopt;
}

}  // namespace kovit::production
