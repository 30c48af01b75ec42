#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kovit::record {

inline constexpr std::size_t kSerialNumberLongest = 64;

// A module's serial number, typed by a person or a barcode scanner. It names the record's
// files on Linux and on Windows, so it is kept to letters, digits, '.', '_' and '-', 1 to 64
// of them, neither beginning nor ending with '.', and never a name Windows keeps for a device
// (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with any extension, in any case). Returns what
// is wrong with it, or nothing when it is good.
std::optional<std::string> SerialNumberProblem(const std::string& serial);

}  // namespace kovit::record
