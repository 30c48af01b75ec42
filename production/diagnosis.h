#pragma once

#include <string>
#include <vector>

#include "record/margins.h"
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

// A channel chatters when it came back after a reversal, or kept reversing, and did not
// settle within the limit; bounce that dies down in time is measured, not a fault.
bool Chattered(const StepResult& step, int channel_index, const Limits& limits);

}  // namespace kovit::production
