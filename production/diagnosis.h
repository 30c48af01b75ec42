#pragma once

#include <string>
#include <vector>

#include "production/run_result.h"

namespace kovit::production {

// Names the faults that the steps show, channel by channel. Each channel's levels over the
// steps are compared with what a stuck, bridged or swapped channel would read; a channel
// that read right is checked for its settle time and chatter.
std::vector<Fault> Diagnose(const std::vector<StepResult>& steps, const Limits& limits);

// How one channel did in one step.
enum class ChannelVerdict { kPass, kWrong, kSlow, kChattering };
ChannelVerdict Verdict(const StepResult& step, int channel_index, const Limits& limits);
const char* Name(ChannelVerdict verdict);
// A channel chatters when it came back after a reversal, or kept reversing, and did not
// settle within the limit; bounce that dies down in time is measured, not a fault.
bool Chattered(const StepResult& step, int channel_index, const Limits& limits);

// Which side a loopback fault may sit on: it cannot tell the relay module, the alarm module
// and the jig apart unless one module is known to be good.
enum class KnownGood { kNone, kAlarm, kRelay };
// "alarm", "relay", or "" for none, as records and settings write it.
const char* Name(KnownGood side);
std::string FaultLocation(KnownGood known_good);

}  // namespace kovit::production
