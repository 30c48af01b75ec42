#pragma once

#include <algorithm>
#include <vector>

namespace kovit::quality {

// The middle value; of an even count, the mean of the two middle ones. 0 of none.
inline double MedianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace kovit::quality
