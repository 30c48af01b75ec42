/*
 * Sorts a run's inputs into marginal and undecided ones from the verdicts already stored in its
 * steps; an input with one marked step is listed as marginal alone.
 */
#include "record/margins.h"

namespace kovit::record {

bool MarginUnknown(const ChannelMeasurement& m, const Limits& limits) {
  // With the default limits the share starts at 24 ms: bounds of 20 and 26 ms leave it open, 24
  // and 26 ms do not.
  return m.settle && m.settled_after && *m.settled_after < limits.MarginalFrom() &&
         *m.settle >= limits.MarginalFrom();
}

Margins MarginsOf(const std::vector<StepResult>& steps, const Limits& limits) {
  Margins margins;
  for (int c = 0; c < protocol::kChannels; ++c) {
    std::optional<MarginalInput> nearest;
    bool unknown = false;
    for (const StepResult& step : steps) {
      const ChannelMeasurement& m = step.channels[c];
      if (m.verdict == ChannelVerdict::kMarginal &&
          (!nearest || *m.settled_after > nearest->settled_after)) {
        nearest = MarginalInput{c + 1, step.index, *m.settled_after};
      }
      unknown = unknown || (Passes(m.verdict) && MarginUnknown(m, limits));
    }
    if (nearest) {
      margins.marginal.push_back(*nearest);
    } else if (unknown) {
      margins.unknown.push_back(c + 1);
    }
  }
  return margins;
}

}  // namespace kovit::record
