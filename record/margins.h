#pragma once

#include <vector>

#include "record/run_result.h"

namespace kovit::record {

// Whether the reply latency leaves the settle time's bounds too far apart to tell whether a
// passing channel is marginal: the earliest before the marginal share, the latest past it.
bool MarginUnknown(const ChannelMeasurement& measurement, const Limits& limits);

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

}  // namespace kovit::record
