#pragma once

#include <chrono>
#include <cstdint>

// What both modules speak on their lines. Every program of the family (the tester, the
// simulator, the production test, the benchmark's floors) takes its wire facts from here.
namespace kovit::protocol {

// Sent to the alarm module: "tell me your inputs". Its reply is one byte of input bits.
inline constexpr std::uint8_t kPollRequest = 0xAA;

// Each module has eight channels; one byte holds all eight, bit n (0 = least significant)
// being channel n + 1. A byte to the relay module is always a whole new state.
inline constexpr int kChannels = 8;
inline constexpr std::uint8_t kAllRelaysOff = 0x00;

// The line both modules use: 19200 baud, 8 data bits, odd parity, one stop bit.
inline constexpr int kBaudRate = 19200;
inline constexpr int kDataBits = 8;
inline constexpr int kStopBits = 1;
// Start bit, data bits, parity bit, stop bit.
inline constexpr int kBitsPerByte = 1 + kDataBits + 1 + kStopBits;
// What one byte takes on a real line (573 µs); a pseudo-terminal passes it at once.
inline constexpr std::chrono::microseconds kByteTime{(kBitsPerByte * 1000000 + kBaudRate - 1) /
                                                     kBaudRate};

// Channel 1..8 to its bit in a module's byte.
constexpr std::uint8_t ChannelBit(int channel) {
  return static_cast<std::uint8_t>(1u << (channel - 1));
}

// Bit n of a byte, n = 0..7 (channel n + 1).
constexpr void SetBit(std::uint8_t& byte, int n) {
  byte = static_cast<std::uint8_t>(byte | (1u << n));
}
constexpr void ClearBit(std::uint8_t& byte, int n) {
  byte = static_cast<std::uint8_t>(byte & ~(1u << n));
}
constexpr bool TestBit(std::uint8_t byte, int n) {
  return ((byte >> n) & 1u) != 0;
}

}  // namespace kovit::protocol
