/*
 * Reads and writes the fields of a Limits by LimitId as plain whole numbers, so that callers need
 * not know each field's type. SetLimit checks a value against its table entry before storing it.
 */
#include "record/limits.h"

namespace kovit::record {

namespace {

// The id is used as an index, so the table's rows must stand in the order of the LimitId values.
const LimitEntry& EntryOf(LimitId id) {
  return kLimitTable[static_cast<std::size_t>(id)];
}

}  // namespace

long long ValueOf(const Limits& limits, LimitId id) {
  switch (id) {
    case LimitId::kSettle:
      return limits.settle.count();
    case LimitId::kConfirmReads:
      return limits.confirm_reads;
    case LimitId::kStep:
      return limits.step.count();
    case LimitId::kReply:
      return limits.reply.count();
    case LimitId::kMarginal:
      return limits.marginal_percent;
    case LimitId::kLatency:
      return limits.latency.count();
  }
  return 0;
}

bool SetLimit(Limits& limits, LimitId id, long long value) {
  const LimitEntry& entry = EntryOf(id);
  // Both bounds are allowed values. A refused value leaves limits unchanged, and the casts to int
  // below see only values within the range.
  if (value < entry.low || value > entry.high) return false;
  switch (id) {
    case LimitId::kSettle:
      limits.settle = std::chrono::milliseconds(value);
      break;
    case LimitId::kConfirmReads:
      limits.confirm_reads = static_cast<int>(value);
      break;
    case LimitId::kStep:
      limits.step = std::chrono::milliseconds(value);
      break;
    case LimitId::kReply:
      limits.reply = std::chrono::milliseconds(value);
      break;
    case LimitId::kMarginal:
      limits.marginal_percent = static_cast<int>(value);
      break;
    case LimitId::kLatency:
      limits.latency = std::chrono::milliseconds(value);
      break;
  }
  return true;
}

}  // namespace kovit::record
