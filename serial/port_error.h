#pragma once

#include <stdexcept>
#include <string>

namespace kovit::serial {

// A port failure that ends the current handler or tick; its text reaches the error box.
class PortError : public std::runtime_error {
 public:
  explicit PortError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace kovit::serial
