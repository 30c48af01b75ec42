#pragma once

#include <map>
#include <string>

namespace kovit::bench {

// Calls into the C library made by the tester's own code (the serial layer and the logic,
// linked statically into the benchmark), counted per call and descriptor. The benchmark
// is linked with --wrap for each name, so every call below goes through a counter.
struct SyscallCounts {
  std::map<int, int> writes;  // by descriptor
  std::map<int, int> reads;   // by descriptor
  std::map<int, int> ioctls;  // by descriptor
  int waits = 0;              // poll, select, sleeps: anything that can block on time

  // The writes, reads and ioctls, on every descriptor.
  int Calls() const {
    int total = 0;
    for (const auto* calls : {&writes, &reads, &ioctls}) {
      for (const auto& [fd, count] : *calls) total += count;
    }
    return total;
  }
};

void StartCounting();
SyscallCounts StopCounting();

}  // namespace kovit::bench
