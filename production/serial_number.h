#pragma once

#include <optional>
#include <string>

namespace kovit::production {

// A module's serial number, typed by a person or a barcode scanner. It names the record's
// files, so it is kept to letters, digits, '.', '_' and '-', 1 to 64 of them, and is never
// "." or ".." alone. Returns what is wrong with it, or nothing when it is good.
std::optional<std::string> SerialNumberProblem(const std::string& serial);

}  // namespace kovit::production
