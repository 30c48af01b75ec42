#pragma once

#include <chrono>
#include <random>

namespace kovit::forward {

// The wait before the next pass after one that found the line's store away: it doubles from
// `first` up to `most`, each wait drawn between half and all of it, so that the stations of a
// line that lost their server together do not come back to it together.
class Backoff {
 public:
  using Ms = std::chrono::milliseconds;
  explicit Backoff(Ms first = Ms(1000), Ms most = Ms(60000),
                   std::mt19937::result_type seed = std::random_device{}());

  // The wait after another pass that could not reach the server.
  Ms Next();
  // A pass that got through: the next outage starts again from `first`.
  void Reset() { ceiling_ = first_; }

 private:
  Ms first_;
  Ms most_;
  Ms ceiling_;
  std::mt19937 random_;
};

}  // namespace kovit::forward
