#pragma once

#include <string>
#include <vector>

#include "record/margins.h"
#include "record/run_result.h"

namespace kovit::production {

// Names the faults that the steps show, channel by channel. Each channel's levels over the
// steps are compared with what a stuck, bridged or swapped channel would read; a channel
// that read right is checked for its settle time and chatter.
std::vector<record::Fault> Diagnose(const std::vector<record::StepResult>& steps,
                                    const record::Limits& limits);

// How one channel did in one step: slow only when even the earliest it can have settled is
// past the limit; marginal when that earliest is past the limit's marginal share.
record::ChannelVerdict Verdict(const record::StepResult& step, int channel_index,
                               const record::Limits& limits);
bool SettledInTime(const record::ChannelMeasurement& measurement, const record::Limits& limits);

// A channel chatters when it came back after a reversal, or kept reversing, and did not
// settle within the limit; bounce that dies down in time is measured, not a fault.
bool Chattered(const record::StepResult& step, int channel_index, const record::Limits& limits);

}  // namespace kovit::production
