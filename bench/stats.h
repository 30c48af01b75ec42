/*
 * Reduces samples to their median, 99th percentile and maximum by sorting a copy of them; no
 * samples give all zeros.
 */
#pragma once

#include <algorithm>
#include <vector>

namespace kovit::bench {

struct Summary {
  double median = 0;
  double p99 = 0;
  double max = 0;
};

inline Summary Summarise(std::vector<double> samples) {
  if (samples.empty()) return {};
  std::sort(samples.begin(), samples.end());
  // Picks a real sample, without interpolating: of 10, the median is index 5 and the 99th
  // percentile index 9. The cap keeps the index in range.
  auto at = [&](double q) {
    return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
  };
  return {at(0.5), at(0.99), samples.back()};
}

}  // namespace kovit::bench
