/*
 * Classifies what a run measured and turns that class into its stored name and back.
 */
#include "record/measured.h"

namespace kovit::record {

const char* Name(Measured measured) {
  switch (measured) {
    case Measured::kPair:
      return "pair";
    case Measured::kKnownGoodAlarm:
      return "known-good alarm";
    case Measured::kKnownGoodRelay:
      return "known-good relay";
    case Measured::kReference:
      return "reference";
  }
  // Reached only by a value outside the enumerators.
  return "pair";
}

// Searches through Name, so both directions share one spelling; a new enumerator must join this
// list or its name reads back as none.
template <>
std::optional<Measured> Named<Measured>(std::string_view name) {
  for (const Measured measured : {Measured::kPair, Measured::kKnownGoodAlarm,
                                  Measured::kKnownGoodRelay, Measured::kReference}) {
    if (name == Name(measured)) return measured;
  }
  return std::nullopt;
}

// The reference flag outranks the known-good side, which is then ignored.
Measured MeasuredBy(bool reference, KnownGood known_good) {
  if (reference) return Measured::kReference;
  switch (known_good) {
    case KnownGood::kAlarm:
      return Measured::kKnownGoodAlarm;
    case KnownGood::kRelay:
      return Measured::kKnownGoodRelay;
    case KnownGood::kNone:
      break;
  }
  return Measured::kPair;
}

}  // namespace kovit::record
