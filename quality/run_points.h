#pragma once

#include <array>
#include <optional>

#include "protocol/module_protocol.h"
#include "quality/control_chart.h"
#include "record/run_result.h"

namespace kovit::quality {

// Each input channel's point in a run, by channel (channel 1 at [0]): the earliest bound of
// its settle time in its slowest step, as the margins judge it, with the run's resolution.
// None for a channel that settled in no step, and for every channel of a run that did not
// test (an ERROR or an aborted run: its times are the station's, not the jig's).
using RunPoints = std::array<std::optional<ChartPoint>, protocol::kChannels>;
RunPoints PointsOf(const record::RunResult& run);

}  // namespace kovit::quality
