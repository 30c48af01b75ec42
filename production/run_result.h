#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "production/patterns.h"
#include "production/wiring.h"
#include "serial/module_protocol.h"

namespace kovit::production {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

// The limits a run is judged by; they go into its record.
struct Limits {
  // A channel that settles later than this after its relay byte is slow.
  std::chrono::milliseconds settle{30};
  // Reads in a row that must show the expected inputs before a step is done.
  int confirm_reads = 3;
  // The longest a step may take before it is given up as failed.
  std::chrono::milliseconds step{300};
  // The longest a poll waits for its reply before the next poll goes out.
  std::chrono::milliseconds reply{50};
};

// One input channel in one step.
struct ChannelMeasurement {
  bool expected = false;
  bool read = false;  // at the step's last read
  // From the relay byte to the first read of the channel's last run of matching reads,
  // when the step ended with the channel matching.
  std::optional<Micros> settle;
  // Reversals after the channel first matched.
  int chatter = 0;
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
const char* Name(FaultKind kind);

// A fault named by the input channels it shows on (1..8); `other` is the second channel of
// a bridge or a swap, 0 otherwise.
struct Fault {
  FaultKind kind;
  int channel = 0;
  int other = 0;
  int first_step = 0;  // the first step that shows it
  std::string text;    // "channel 3 stuck at 0", "channels 4 and 5 bridged (wired-OR)"
};

enum class Outcome { kPass, kFail, kError, kAborted };
const char* Name(Outcome outcome);

// Why a run could not test: where it stopped and what the system said.
struct RunError {
  std::string where;  // "open", "first poll", "step 4", ...
  std::string text;
  int code = 0;  // the system's error code, 0 when there is none
};

struct RunResult {
  Outcome outcome = Outcome::kPass;
  std::vector<StepResult> steps;
  std::optional<RunError> error;
  std::vector<Fault> faults;
  int first_failing_step = 0;  // 0 when none failed
  // The poll round trip: the resolution of every settle time (median over the run).
  Micros resolution{0};
  std::chrono::system_clock::time_point started;
  std::chrono::system_clock::time_point ended;
};

}  // namespace kovit::production
