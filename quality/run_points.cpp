/*
 * Reduces a run to one chart point per channel by keeping the largest settled_after over its
 * steps.
 */
#include "quality/run_points.h"

#include <chrono>

namespace kovit::quality {

namespace {

double Milliseconds(record::Micros time) {
  return std::chrono::duration<double, std::milli>(time).count();
}

}  // namespace

RunPoints PointsOf(const record::RunResult& run) {
  RunPoints points{};
  if (run.outcome != record::Outcome::kPass && run.outcome != record::Outcome::kFail) {
    return points;
  }
  for (const record::StepResult& step : run.steps) {
    for (int c = 0; c < protocol::kChannels; ++c) {
      const record::ChannelMeasurement& m = step.channels[c];
      // Without this test, settled_after could be dereferenced while empty.
      if (!m.settle || !m.settled_after) continue;
      const double earliest = Milliseconds(*m.settled_after);
      // Steps of 12, 15 and 14 ms leave 15. The restart flag stays false, as nothing in the run is
      // consulted for it.
      if (!points[c] || earliest > points[c]->value_ms) {
        points[c] = ChartPoint{earliest, Milliseconds(run.resolution), false};
      }
    }
  }
  return points;
}

}  // namespace kovit::quality
