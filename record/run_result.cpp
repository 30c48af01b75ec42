/*
 * Turns verdicts, fault kinds, outcomes and the known good side into fixed names and back, and
 * words where a loopback fault may sit. Both directions search the same table for a kind, so a
 * name given by Name reads back through Named as the same value. The tables are constants, so
 * calls share no changing state and need no order.
 */
#include "record/run_result.h"

#include <utility>

namespace kovit::record {

namespace {

// An initializer_list only refers to its entries, so passing a table by value copies none of them.
template <class Kind>
using NameTable = std::initializer_list<std::pair<Kind, const char*>>;

// The one table of names of each kind.
constexpr NameTable<ChannelVerdict> kVerdictNames = {{ChannelVerdict::kPass, "pass"},
                                                     {ChannelVerdict::kWrong, "fail"},
                                                     {ChannelVerdict::kSlow, "slow"},
                                                     {ChannelVerdict::kChattering, "chatter"},
                                                     {ChannelVerdict::kMarginal, "marginal"}};
// Names must be unique only within one table: "slow" is a channel verdict too, while "chatter"
// there is "chattering" here.
constexpr NameTable<FaultKind> kFaultNames = {{FaultKind::kStuckAt0, "stuck_at_0"},
                                              {FaultKind::kStuckAt1, "stuck_at_1"},
                                              {FaultKind::kBridgedOr, "bridged_or"},
                                              {FaultKind::kBridgedAnd, "bridged_and"},
                                              {FaultKind::kSwapped, "swapped"},
                                              {FaultKind::kWrongReading, "wrong_reading"},
                                              {FaultKind::kSlow, "slow"},
                                              {FaultKind::kChattering, "chattering"}};
constexpr NameTable<Outcome> kOutcomeNames = {{Outcome::kPass, "PASS"},
                                              {Outcome::kFail, "FAIL"},
                                              {Outcome::kError, "ERROR"},
                                              {Outcome::kAborted, "ABORTED"}};
// kNone is stored as the empty string, so an empty name reads back as kNone, not as unknown.
constexpr NameTable<KnownGood> kSideNames = {
    {KnownGood::kNone, ""}, {KnownGood::kAlarm, "alarm"}, {KnownGood::kRelay, "relay"}};

// A linear search; a value without a row gives "", so a new enumerator needs a row in its table to
// be read back.
template <class Kind>
const char* NameIn(NameTable<Kind> table, Kind kind) {
  for (const auto& [value, name] : table) {
    if (value == kind) return name;
  }
  return "";
}

// The whole text must match, case included: among outcomes "PASS" gives kPass and "pass" gives
// nothing.
template <class Kind>
std::optional<Kind> FindIn(NameTable<Kind> table, std::string_view wanted) {
  for (const auto& [value, name] : table) {
    if (wanted == name) return value;
  }
  return std::nullopt;
}

}  // namespace

const char* Name(ChannelVerdict verdict) {
  return NameIn(kVerdictNames, verdict);
}
const char* Name(FaultKind kind) {
  return NameIn(kFaultNames, kind);
}
const char* Name(Outcome outcome) {
  return NameIn(kOutcomeNames, outcome);
}
const char* Name(KnownGood side) {
  return NameIn(kSideNames, side);
}

// The header gives Named no general body, so each kind needs a specialization that picks its
// table.
template <>
std::optional<ChannelVerdict> Named<ChannelVerdict>(std::string_view name) {
  return FindIn(kVerdictNames, name);
}
template <>
std::optional<FaultKind> Named<FaultKind>(std::string_view name) {
  return FindIn(kFaultNames, name);
}
template <>
std::optional<Outcome> Named<Outcome>(std::string_view name) {
  return FindIn(kOutcomeNames, name);
}
template <>
std::optional<KnownGood> Named<KnownGood>(std::string_view name) {
  return FindIn(kSideNames, name);
}

std::string FaultLocation(KnownGood known_good) {
  switch (known_good) {
    case KnownGood::kAlarm:
      return "the alarm module is known to be good: the fault sits in the relay module or the "
             "jig";
    case KnownGood::kRelay:
      return "the relay module is known to be good: the fault sits in the alarm module or the "
             "jig";
    // Leaves the switch for the general sentence, which names all three suspects.
    case KnownGood::kNone:
      break;
  }
  return "a loopback cannot tell whether the fault sits in the relay module, the alarm module "
         "or the jig";
}

}  // namespace kovit::record
