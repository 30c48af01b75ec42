/*
 * Builds the relay bytes of a pattern set, counts from them how often a relay switches, and
 * translates the sets to and from their names.
 */
#include "record/patterns.h"

#include "protocol/module_protocol.h"

namespace kovit::record {

std::vector<std::uint8_t> Patterns(PatternSet set) {
  // Read across the four bytes, bit n spells n + 1 in binary, lowest digit first: no two bits
  // match and none stays off.
  if (set == PatternSet::kQuick) return {0x55, 0x66, 0x78, 0x80};
  std::vector<std::uint8_t> patterns{0x00};
  for (int channel = 1; channel <= protocol::kChannels; ++channel) {
    patterns.push_back(protocol::ChannelBit(channel));
  }
  for (int channel = 1; channel <= protocol::kChannels; ++channel) {
    patterns.push_back(static_cast<std::uint8_t>(~protocol::ChannelBit(channel)));
  }
  patterns.push_back(0xFF);
  return patterns;
}

int SwitchingsPerRun(PatternSet set, int channel) {
  const std::uint8_t bit = protocol::ChannelBit(channel);
  std::vector<std::uint8_t> states = Patterns(set);
  // The closing all-off state counts the last release: bit 7 is on in 0x80 alone, so the quick set
  // switches it twice.
  states.push_back(0x00);
  int switchings = 0;
  bool on = false;
  for (const std::uint8_t state : states) {
    const bool now = (state & bit) != 0;
    switchings += now != on ? 1 : 0;
    on = now;
  }
  return switchings;
}

const char* Name(PatternSet set) {
  return set == PatternSet::kQuick ? "quick" : "full";
}

std::optional<PatternSet> PatternSetNamed(const std::string& name) {
  if (name == "full") return PatternSet::kFull;
  if (name == "quick") return PatternSet::kQuick;
  return std::nullopt;
}

}  // namespace kovit::record
