/*
 * Builds the sentences for an ERROR of the serial line, each saying what was seen, its likely
 * causes and that the modules were not judged. The functions keep no state and touch no port; the
 * run measures and counts, and passes the figures in.
 */
#include "production/line_faults.h"

#include <cstdio>

namespace kovit::production {

std::string LateReplyText(const std::string& port, record::Micros latency,
                          std::chrono::milliseconds time_out, int count) {
  // The latency comes in microseconds and is told in milliseconds: 63400 becomes "63.4 ms after
  // its poll".
  char took[32];
  std::snprintf(took, sizeof took, "%.1f ms after its poll",
                static_cast<double>(latency.count()) / 1000.0);
  const std::string past = "the reply time-out of " + std::to_string(time_out.count()) + " ms";
  const std::string what =
      count == 1 ? "a reply from the alarm module on " + port + " came " + took + ", past " + past
                 : std::to_string(count) + " replies from the alarm module on " + port +
                       " came past " + past + ", the latest " + took;
  return what +
         ": the serial adapter or its latency timer holds the replies, or the alarm module "
         "itself answers late; a late reply cannot be told from the next poll's, so the modules "
         "were not judged";
}

std::string UnaskedBytesText(const std::string& port, std::span<const std::uint8_t> bytes,
                             bool more) {
  std::string hex;
  for (const std::uint8_t byte : bytes) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    // The space goes before each byte but the first: 0xAA and 0x05 give "AA 05", and "AA 05 ..."
    // when `more` is set.
    hex += (hex.empty() ? "" : " ") + std::string(text);
  }
  if (more) hex += " ...";
  return "the line to the alarm module on " + port + " carried bytes no poll asked for (" + hex +
         "): a poll is answered by one byte; an adapter that echoes what it is sent (a "
         "two-wire RS-485 converter), a second device or noise on the line, so the modules were "
         "not judged";
}

}  // namespace kovit::production
