#include "record/matrix.h"

namespace kovit::production {

std::optional<RelayInputMatrix> MatrixOf(const std::vector<StepResult>& steps) {
  RelayInputMatrix matrix{};
  std::array<bool, protocol::kChannels> seen{};
  for (const StepResult& step : steps) {
    for (int relay = 1; relay <= protocol::kChannels; ++relay) {
      if (step.relays != protocol::ChannelBit(relay) || !step.read) continue;
      seen[relay - 1] = true;
      for (int input = 0; input < protocol::kChannels; ++input) {
        matrix[relay - 1][input] = {step.channels[input].expected, step.channels[input].read};
      }
    }
  }
  for (const bool relay_seen : seen) {
    if (!relay_seen) return std::nullopt;
  }
  return matrix;
}

std::array<std::optional<Micros>, protocol::kChannels> SlowestSettle(
    const std::vector<StepResult>& steps) {
  std::array<std::optional<Micros>, protocol::kChannels> slowest{};
  for (const StepResult& step : steps) {
    for (int c = 0; c < protocol::kChannels; ++c) {
      const auto& settle = step.channels[c].settle;
      if (settle && (!slowest[c] || *settle > *slowest[c])) slowest[c] = settle;
    }
  }
  return slowest;
}

}  // namespace kovit::production
