#pragma once

#include <array>
#include <chrono>
#include <optional>

namespace kovit::record {
using Micros = std::chrono::microseconds;
}

namespace kovit::record {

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
  // A passing channel whose settle time is certainly past this share of the settle limit
  // is marked marginal: its relay or the jig is wearing.
  int marginal_percent = 80;
  // A reply latency above this is reported: the adapter (or its latency timer) is wrong for
  // the test. 0: half the settle limit.
  std::chrono::milliseconds latency{0};

  bool operator==(const Limits&) const = default;

  Micros MarginalFrom() const {
    return std::chrono::duration_cast<Micros>(settle) * marginal_percent / 100;
  }
  std::chrono::milliseconds LatencyLimit() const {
    return latency.count() > 0 ? latency : settle / 2;
  }
};

// Each limit's name in records, settings and on the command line, its unit, range and
// default: the one table every reader and writer of a limit checks against.
enum class LimitId { kSettle, kConfirmReads, kStep, kReply, kMarginal, kLatency };
struct LimitEntry {
  LimitId id;
  const char* key;     // the record's and the settings' name: "settle_ms"
  const char* option;  // the command line's: "settle-limit"
  const char* unit;    // "ms", or "" for a count
  const char* what;    // what it limits, for help texts
  long long low;
  long long high;
};
inline constexpr std::array<LimitEntry, 6> kLimitTable{{
    {LimitId::kSettle, "settle_ms", "settle-limit", "ms", "Slowest settle time of a channel", 1,
     10000},
    {LimitId::kConfirmReads, "confirm_reads", "confirm", "",
     "Matching reads in a row that end a step", 1, 100},
    {LimitId::kStep, "step_ms", "step-limit", "ms", "Longest a step may take", 10, 60000},
    {LimitId::kReply, "reply_timeout_ms", "reply-timeout", "ms", "Longest wait for a poll's reply",
     1, 1000},
    {LimitId::kMarginal, "marginal_percent", "marginal", "%",
     "Share of the settle limit past which a pass is marked marginal", 50, 100},
    {LimitId::kLatency, "latency_limit_ms", "latency-limit", "ms",
     "Reply latency past which the adapter is reported (0: half the settle limit)", 0, 10000},
}};

long long ValueOf(const Limits& limits, LimitId id);
// Sets a limit when `value` lies in its range; false, and nothing changed, when it does not.
bool SetLimit(Limits& limits, LimitId id, long long value);

}  // namespace kovit::record
