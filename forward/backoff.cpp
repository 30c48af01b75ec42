/*
 * Draws each wait from the upper half of a ceiling that doubles up to a limit.
 */
#include "forward/backoff.h"

#include <algorithm>

namespace kovit::forward {

Backoff::Backoff(Ms first, Ms most, std::mt19937::result_type seed)
    : first_(first), most_(std::max(first, most)), ceiling_(first), random_(seed) {}

Backoff::Ms Backoff::Next() {
  // With the defaults: 500 to 1000 ms first, then 1000 to 2000, and 30000 to 60000 from the
  // seventh on.
  const Ms ceiling = ceiling_;
  ceiling_ = std::min(most_, ceiling_ * 2);
  std::uniform_int_distribution<Ms::rep> drawn(ceiling.count() / 2, ceiling.count());
  return Ms(drawn(random_));
}

}  // namespace kovit::forward
