#pragma once

#include <cstdint>

namespace kovit::core {

// One byte holds a module's eight channels: bit n (0 = least significant) is channel n + 1.

constexpr void SetBit(std::uint8_t& byte, int n) {
  byte = static_cast<std::uint8_t>(byte | (1u << n));
}

constexpr void ClearBit(std::uint8_t& byte, int n) {
  byte = static_cast<std::uint8_t>(byte & ~(1u << n));
}

constexpr bool TestBit(std::uint8_t byte, int n) {
  return ((byte >> n) & 1u) != 0;
}

}  // namespace kovit::core
