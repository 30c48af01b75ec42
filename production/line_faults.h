#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "record/limits.h"

namespace kovit::production {

// What a line, not a unit, did wrong, in the words an ERROR gives: a slow, echoing or noisy
// line stops the run before the modules are judged on it.

// Replies that came after the reply time-out: the latest one's round trip, and how many.
std::string LateReplyText(const std::string& port, record::Micros latency,
                          std::chrono::milliseconds time_out, int count);

// Bytes on the alarm line that no poll accounts for: a poll is answered by one byte.
// `more` when there were more than `bytes` waiting.
std::string UnaskedBytesText(const std::string& port, std::span<const std::uint8_t> bytes,
                             bool more);

}  // namespace kovit::production
