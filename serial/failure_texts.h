#pragma once

#include <string>

namespace kovit::serial {

// The operator-facing wording of every port failure, with the system's error code in
// decimal. Messages are shown and the caller carries on; errors end the handler or tick.
namespace texts {

inline std::string OpenFailed(const std::string& port, int code) {
  return "Can not open: " + port + ": " + std::to_string(code);
}
inline std::string GetStateFailed(int code) {
  return "Can not get port state: " + std::to_string(code);
}
inline std::string SetStateFailed(int code) {
  return "Can not set new port settings: " + std::to_string(code);
}
inline std::string WriteFailed(int code) {
  return "Can not write to port: " + std::to_string(code);
}
inline constexpr const char* kWriteEventFailed = "error creating write event";
inline constexpr const char* kReadEventFailed = "error creating read event";
inline constexpr const char* kStatusFailed = "error clearing port";
inline constexpr const char* kReadFailed = "error reading port";

}  // namespace texts
}  // namespace kovit::serial
