#pragma once

#include <chrono>

#include "record/run_result.h"

namespace kovit::testing {

// Limits for runs on a shared, busy machine: wide enough that a test or simulator thread
// kept waiting for the processor never looks like a slow relay (the jig simulator's relays
// take 8 and 4 ms; its slow fault is set well past the settle limit).
inline constexpr record::Limits kBusyMachineLimits{std::chrono::milliseconds(200), 3,
                                                   std::chrono::milliseconds(600),
                                                   std::chrono::milliseconds(100)};
inline constexpr auto kSlowRelay = std::chrono::milliseconds(400);

}  // namespace kovit::testing
