#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "protocol/module_protocol.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::testing {

// Whether the relay module's last state is all off, within a deadline: the run's last byte
// reaches the simulator's thread a moment after the run returns.
inline ::testing::AssertionResult RelaysEndOff(const simulator::ModuleSimulator& simulator) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (simulator.Relays() != protocol::kAllRelaysOff) {
    if (std::chrono::steady_clock::now() > deadline) {
      return ::testing::AssertionFailure() << "relays still " << int{simulator.Relays()};
    }
    std::this_thread::yield();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kovit::testing
