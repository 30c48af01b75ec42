#pragma once

#include <array>
#include <chrono>
#include <optional>

namespace kovit::production {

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

  bool operator==(const Limits&) const = default;
};

// Each limit's name in records, settings and on the command line, its unit, range and
// default: the one table every reader and writer of a limit checks against.
enum class LimitId { kSettle, kConfirmReads, kStep, kReply };
struct LimitSpec {
  LimitId id;
  const char* key;     // the record's and the settings' name: "settle_ms"
  const char* option;  // the command line's: "settle-limit"
  const char* unit;    // "ms", or "" for a count
  const char* what;    // what it limits, for help texts
  long long low;
  long long high;
};
inline constexpr std::array<LimitSpec, 4> kLimitSpecs{{
    {LimitId::kSettle, "settle_ms", "settle-limit", "ms", "Slowest settle time of a channel", 1,
     10000},
    {LimitId::kConfirmReads, "confirm_reads", "confirm", "",
     "Matching reads in a row that end a step", 1, 100},
    {LimitId::kStep, "step_ms", "step-limit", "ms", "Longest a step may take", 10, 60000},
    {LimitId::kReply, "reply_timeout_ms", "reply-timeout", "ms", "Longest wait for a poll's reply",
     1, 1000},
}};

long long ValueOf(const Limits& limits, LimitId id);
// Sets a limit when `value` lies in its range; false, and nothing changed, when it does not.
bool SetLimit(Limits& limits, LimitId id, long long value);

}  // namespace kovit::production
