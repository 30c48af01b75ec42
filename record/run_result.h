#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/module_protocol.h"
#include "record/limits.h"
#include "record/patterns.h"
#include "record/wiring.h"

namespace kovit::record {

using Clock = std::chrono::steady_clock;

// How one channel did in one step, as the run judged it when it ended. Marginal passes: the
// channel settled in time, but certainly past the marginal share of its limit.
enum class ChannelVerdict { kPass, kWrong, kSlow, kChattering, kMarginal };

// One input channel in one step.
struct ChannelMeasurement {
  bool expected = false;
  bool read = false;  // at the step's last read
  // When the channel settled, from the relay byte, when the step ended with it matching. The
  // module samples its inputs as a poll reaches it and the reply then waits in the adapter,
  // so the time lies between two bounds: `settled_after`, when the last poll that still saw
  // the old level was sent (0 when the first poll saw the new one), and `settle`, when the
  // first poll of the final run of matching reads was answered.
  std::optional<Micros> settle;
  std::optional<Micros> settled_after;
  // Reversals after the channel first matched.
  int chatter = 0;
  ChannelVerdict verdict = ChannelVerdict::kPass;

  bool operator==(const ChannelMeasurement&) const = default;
};

struct StepResult {
  int index = 0;  // 1-based
  std::uint8_t relays = 0;
  std::uint8_t expected = 0;
  std::optional<std::uint8_t> read;  // the last reply; none when nothing answered
  int polls = 0;
  int replies = 0;
  bool confirmed = false;  // `confirm_reads` reads in a row showed `expected`
  std::optional<Micros> settle;
  Micros duration{0};
  std::array<ChannelMeasurement, protocol::kChannels> channels{};  // by input, 1 at [0]

  bool operator==(const StepResult&) const = default;
};

enum class FaultKind {
  kStuckAt0,
  kStuckAt1,
  kBridgedOr,   // two inputs read the OR of their relays
  kBridgedAnd,  // two inputs read the AND of their relays
  kSwapped,
  kWrongReading,  // reads wrong in a way none of the above explains
  kSlow,          // settled, but later than the settle limit
  kChattering,    // reversed after it first matched
};

// A fault named by the input channels it shows on (1..8); `other` is the second channel of
// a bridge or a swap, 0 otherwise.
struct Fault {
  FaultKind kind;
  int channel = 0;
  int other = 0;
  int first_step = 0;  // the first step that shows it
  std::string text;    // "channel 3 stuck at 0", "channels 4 and 5 bridged (wired-OR)"

  bool operator==(const Fault&) const = default;
};

enum class Outcome { kPass, kFail, kError, kAborted };

// Which side a loopback fault may sit on: it cannot tell the relay module, the alarm module
// and the jig apart unless one module is known to be good.
enum class KnownGood { kNone, kAlarm, kRelay };

// A marginal channel passes, with its mark.
inline bool Passes(ChannelVerdict verdict) {
  return verdict == ChannelVerdict::kPass || verdict == ChannelVerdict::kMarginal;
}

// Each kind's one name, as records, the store and reports write it, and back.
const char* Name(ChannelVerdict verdict);  // "pass", "fail", "slow", "chatter"
const char* Name(FaultKind kind);          // "stuck_at_0", ...
const char* Name(Outcome outcome);         // "PASS", "FAIL", "ERROR", "ABORTED"
const char* Name(KnownGood side);          // "alarm", "relay", "" for none
template <class Kind>
std::optional<Kind> Named(std::string_view name);
template <>
std::optional<ChannelVerdict> Named<ChannelVerdict>(std::string_view name);
template <>
std::optional<FaultKind> Named<FaultKind>(std::string_view name);
template <>
std::optional<Outcome> Named<Outcome>(std::string_view name);
template <>
std::optional<KnownGood> Named<KnownGood>(std::string_view name);

// Where a loopback's fault may sit, in words, given the side known to be good.
std::string FaultLocation(KnownGood known_good);

// Why a run could not test: where it stopped and what the system said.
struct RunError {
  std::string where;  // "open", "first poll", "step 4", ...
  std::string text;
  int code = 0;  // the system's error code, 0 when there is none

  bool operator==(const RunError&) const = default;
};

// The poll's round trip with nothing moving, measured before the first step: what the
// adapter adds to every reply, and so how far apart a settle time's bounds lie.
struct ReplyLatency {
  Micros min{0};
  Micros median{0};
  Micros max{0};

  bool operator==(const ReplyLatency&) const = default;
};

struct RunResult {
  Outcome outcome = Outcome::kPass;
  std::vector<StepResult> steps;
  std::optional<RunError> error;
  std::vector<Fault> faults;
  int first_failing_step = 0;  // 0 when none failed
  // What the steps measured when an error after them made the run an ERROR (the relays
  // could not be switched off at the end); none otherwise. Kept, never shown as the verdict.
  std::optional<Outcome> measured_outcome;
  // Whether any byte reached a port. A run that wrote none (a port that would not open)
  // never touched the modules: it is no attempt at either unit.
  bool wrote_to_ports = false;
  // The poll round trip: the resolution of every settle time (median over the run).
  Micros resolution{0};
  ReplyLatency latency;
  std::chrono::system_clock::time_point started;
  std::chrono::system_clock::time_point ended;
  // The station's local time at the start: its offset from UTC and its zone's name. A
  // run's local day is the station's, wherever the record is read later.
  int utc_offset_s = 0;
  std::string zone;

  bool operator==(const RunResult&) const = default;
};

}  // namespace kovit::record
