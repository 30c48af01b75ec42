#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovit::record {

// The relay bytes a run steps through.
enum class PatternSet {
  // All off, walking one, walking zero, all on: 18 steps that name every stuck, bridged or
  // swapped channel.
  kFull,
  // Four steps in which every channel has a code of its own: enough to tell a good unit
  // from a faulty one, not always which channel is at fault.
  kQuick,
};

std::vector<std::uint8_t> Patterns(PatternSet set);
// How many times a run switches a channel's relay, on or off: from all off, through the
// patterns, to all off at its end.
int SwitchingsPerRun(PatternSet set, int channel);
const char* Name(PatternSet set);
std::optional<PatternSet> PatternSetNamed(const std::string& name);

}  // namespace kovit::record
