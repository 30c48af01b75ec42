#pragma once

#include <array>
#include <optional>
#include <vector>

#include "record/run_result.h"

namespace kovit::record {

// What each relay alone did to each input: from the walking-one steps, where one relay at
// a time is on. Only the full set has them.
struct MatrixCell {
  bool expected = false;
  bool read = false;
  bool Faulty() const { return expected != read; }
};
using RelayInputMatrix =
    std::array<std::array<MatrixCell, protocol::kChannels>, protocol::kChannels>;  // [relay][input]
std::optional<RelayInputMatrix> MatrixOf(const std::vector<StepResult>& steps);

// The longest each input took to settle over the run's steps, as both bounds of its settle
// time (see ChannelMeasurement): the earliest, the module's own, decides; none for an input
// that never settled, and none for one that read wrong in any step (stuck, bridged, swapped):
// already at the level a step asks for, a stuck input reads 0 ms, which is no settle time.
struct SettleBounds {
  std::array<std::optional<Micros>, protocol::kChannels> earliest{};
  std::array<std::optional<Micros>, protocol::kChannels> latest{};
};
SettleBounds SlowestSettle(const std::vector<StepResult>& steps);

}  // namespace kovit::record
