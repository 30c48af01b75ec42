/*
 * Reduces a run's steps to two summaries, a relay-by-input matrix and the slowest settle times.
 * Both are computed from the steps alone and share no state.
 */
#include "record/matrix.h"

namespace kovit::record {

std::optional<RelayInputMatrix> MatrixOf(const std::vector<StepResult>& steps) {
  RelayInputMatrix matrix{};
  std::array<bool, protocol::kChannels> seen{};
  for (const StepResult& step : steps) {
    for (int relay = 1; relay <= protocol::kChannels; ++relay) {
      // A step with no reply fills no row; if a relay is on alone in several answered steps, the
      // last one stands.
      if (step.relays != protocol::ChannelBit(relay) || !step.read) continue;
      seen[relay - 1] = true;
      for (int input = 0; input < protocol::kChannels; ++input) {
        matrix[relay - 1][input] = {step.channels[input].expected, step.channels[input].read};
      }
    }
  }
  // A row left at its defaults would look faultless, so one missing relay voids the matrix.
  for (const bool relay_seen : seen) {
    if (!relay_seen) return std::nullopt;
  }
  return matrix;
}

SettleBounds SlowestSettle(const std::vector<StepResult>& steps) {
  SettleBounds slowest;
  std::array<bool, protocol::kChannels> read_wrong{};
  // A pass of its own, because a wrong reading in a late step also discards times from earlier
  // ones.
  for (const StepResult& step : steps) {
    for (int c = 0; c < protocol::kChannels; ++c) {
      read_wrong[c] = read_wrong[c] || step.channels[c].verdict == ChannelVerdict::kWrong;
    }
  }
  for (const StepResult& step : steps) {
    for (int c = 0; c < protocol::kChannels; ++c) {
      const ChannelMeasurement& m = step.channels[c];
      if (!m.settle || read_wrong[c]) continue;
      // Records of the first format have the latest bound alone.
      const Micros earliest = m.settled_after.value_or(*m.settle);
      if (!slowest.earliest[c] || earliest > *slowest.earliest[c]) slowest.earliest[c] = earliest;
      // The bounds are maximised separately: 10 to 18 ms and 12 to 15 ms give 12 and 18.
      if (!slowest.latest[c] || *m.settle > *slowest.latest[c]) slowest.latest[c] = m.settle;
    }
  }
  return slowest;
}

}  // namespace kovit::record
