#pragma once

#include <string>
#include <vector>

#include "record/run_result.h"

namespace kovit::production {

// Names the faults that the steps show, channel by channel. Each channel's levels over the
// steps are compared with what a stuck, bridged or swapped channel would read; a channel
// that read right is checked for its settle time and chatter.
std::vector<Fault> Diagnose(const std::vector<StepResult>& steps, const Limits& limits);

// How one channel did in one step: slow only when even the earliest it can have settled is
// past the limit; marginal when that earliest is past the limit's marginal share.
ChannelVerdict Verdict(const StepResult& step, int channel_index, const Limits& limits);
bool SettledInTime(const ChannelMeasurement& measurement, const Limits& limits);
// Whether the reply latency leaves the settle time's bounds too far apart to tell whether a
// passing channel is marginal: the earliest before the marginal share, the latest past it.
bool MarginUnknown(const ChannelMeasurement& measurement, const Limits& limits);
// A channel chatters when it came back after a reversal, or kept reversing, and did not
// settle within the limit; bounce that dies down in time is measured, not a fault.
bool Chattered(const StepResult& step, int channel_index, const Limits& limits);

// The inputs that passed marked marginal, each with the step and the earliest it settled
// in its nearest brush with the limit; and the inputs whose margin the reply latency left
// unknown (in no step marked, in some step with bounds on both sides of the marginal share).
struct MarginalInput {
  int input = 0;
  int step = 0;
  Micros settled_after{0};
};
struct Margins {
  std::vector<MarginalInput> marginal;
  std::vector<int> unknown;
};
Margins MarginsOf(const std::vector<StepResult>& steps, const Limits& limits);

}  // namespace kovit::production
