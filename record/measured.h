#pragma once

#include <optional>
#include <string_view>

#include "record/run_result.h"

namespace kovit::record {

// What a run's settle times measure: the product (a pair under test), or the jig itself,
// through its known-good module or its reference pair, whose relays wear with every operation
// while the product's do not.
enum class Measured { kPair, kKnownGoodAlarm, kKnownGoodRelay, kReference };

// "pair", "known-good alarm", "known-good relay", "reference": as the store keeps it.
const char* Name(Measured measured);
template <>
std::optional<Measured> Named<Measured>(std::string_view name);

// What a run measured, by its own facts: a reference run the reference pair, else the
// known-good module when one sat on the jig, else the pair.
Measured MeasuredBy(bool reference, KnownGood known_good);
// Whether the times are the jig's own health.
inline bool OfTheJig(Measured measured) {
  return measured != Measured::kPair;
}

}  // namespace kovit::record
