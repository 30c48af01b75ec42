#include "production/diagnosis.h"

#include <cstdio>
#include <functional>

namespace kovit::production {

using namespace kovit::record;  // the run fills in the model's types throughout

namespace {

using Column = std::vector<bool>;

// One input's levels over the steps that were answered.
struct Columns {
  std::vector<Column> expected;  // [input - 1][step]
  std::vector<Column> read;
  std::vector<int> step_index;  // the step each position stands for
};

Columns Gather(const std::vector<StepResult>& steps) {
  Columns columns{
      std::vector<Column>(protocol::kChannels), std::vector<Column>(protocol::kChannels), {}};
  for (const StepResult& step : steps) {
    if (!step.read) continue;
    columns.step_index.push_back(step.index);
    for (int c = 0; c < protocol::kChannels; ++c) {
      columns.expected[c].push_back(step.channels[c].expected);
      columns.read[c].push_back(step.channels[c].read);
    }
  }
  return columns;
}

Column Combine(const Column& a, const Column& b, const std::function<bool(bool, bool)>& f) {
  Column out(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) out[i] = f(a[i], b[i]);
  return out;
}

bool AllAre(const Column& column, bool level) {
  for (const bool bit : column) {
    if (bit != level) return false;
  }
  return true;
}

int FirstDifference(const Columns& columns, int c) {
  for (std::size_t i = 0; i < columns.read[c].size(); ++i) {
    if (columns.read[c][i] != columns.expected[c][i]) return columns.step_index[i];
  }
  return 0;
}

// A channel slower than a whole step reads, wherever it reads wrong, the level the step
// before expected: it follows its relay a step late. (Checked after the pair faults: two
// neighbours swapped read the same way in a walking pattern.)
bool ShowsAStepLate(const Columns& columns, int c) {
  const Column& read = columns.read[c];
  const Column& expected = columns.expected[c];
  bool late = false;
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (read[i] == expected[i]) continue;
    if (i == 0 || read[i] != expected[i - 1]) return false;
    late = true;
  }
  return late;
}

std::string Ms(Micros time) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(time.count()) / 1000.0);
  return text;
}

// The first step in which channel c chattered.
const StepResult* ChatteredIn(const std::vector<StepResult>& steps, int c, const Limits& limits) {
  for (const StepResult& step : steps) {
    if (Chattered(step, c, limits)) return &step;
  }
  return nullptr;
}

std::string Channel(int c) {
  return "channel " + std::to_string(c + 1);
}
std::string Pair(int a, int b) {
  return "channels " + std::to_string(a + 1) + " and " + std::to_string(b + 1);
}

Fault Chattering(int c, const StepResult& step) {
  return {FaultKind::kChattering, c + 1, 0, step.index,
          Channel(c) + " chattering (" + std::to_string(step.channels[c].chatter) +
              " reversals in step " + std::to_string(step.index) + ")"};
}

// A wrong-reading channel explained by another channel's levels: a bridge or a swap. Both
// channels of a pair are explained at once, and named once.
std::optional<Fault> PairFault(const Columns& columns, int c, std::vector<bool>& named) {
  const auto& read = columns.read;
  const auto& expected = columns.expected;
  for (int j = 0; j < protocol::kChannels; ++j) {
    if (j == c || expected[j] == expected[c]) continue;
    const Column either = Combine(expected[c], expected[j], std::logical_or<>());
    const Column both = Combine(expected[c], expected[j], std::logical_and<>());
    std::optional<FaultKind> kind;
    std::string how;
    if (read[c] == either && read[j] == either) {
      kind = FaultKind::kBridgedOr;
      how = " bridged (wired-OR)";
    } else if (read[c] == both && read[j] == both) {
      kind = FaultKind::kBridgedAnd;
      how = " bridged (wired-AND)";
    } else if (read[c] == expected[j] && read[j] == expected[c]) {
      kind = FaultKind::kSwapped;
      how = " swapped";
    }
    if (!kind) continue;
    named[c] = named[j] = true;
    const int first_c = FirstDifference(columns, c);
    const int first_j = FirstDifference(columns, j);
    const int first = first_j == 0 ? first_c : first_c == 0 ? first_j : std::min(first_c, first_j);
    return Fault{*kind, std::min(c, j) + 1, std::max(c, j) + 1, first,
                 Pair(std::min(c, j), std::max(c, j)) + how};
  }
  return std::nullopt;
}

}  // namespace

bool Chattered(const StepResult& step, int c, const Limits& limits) {
  const ChannelMeasurement& m = step.channels[c];
  // Bounce that has died down within the settle limit is a relay's nature, not a fault.
  const bool settled_in_time = m.read == m.expected && SettledInTime(m, limits);
  if (m.chatter == 0 || settled_in_time) return false;
  // One reversal into a wrong level that then holds is another channel's relay showing
  // through (a bridge or a swap); chatter comes back.
  return m.chatter >= 2 || m.read == m.expected;
}

bool SettledInTime(const ChannelMeasurement& m, const Limits& limits) {
  // Only the earliest the channel can have settled is the module's own: the rest of the
  // time up to the reply may be the adapter's.
  return !m.settled_after || *m.settled_after <= limits.settle;
}

ChannelVerdict Verdict(const StepResult& step, int c, const Limits& limits) {
  const ChannelMeasurement& m = step.channels[c];
  if (Chattered(step, c, limits)) return ChannelVerdict::kChattering;
  if (!step.read || m.read != m.expected) return ChannelVerdict::kWrong;
  if (!SettledInTime(m, limits)) return ChannelVerdict::kSlow;
  if (m.settled_after && *m.settled_after >= limits.MarginalFrom()) {
    return ChannelVerdict::kMarginal;
  }
  return ChannelVerdict::kPass;
}

std::vector<Fault> Diagnose(const std::vector<StepResult>& steps, const Limits& limits) {
  const Columns columns = Gather(steps);
  std::vector<Fault> faults;
  std::vector<bool> named(protocol::kChannels, false);
  for (int c = 0; c < protocol::kChannels; ++c) {
    if (named[c] || columns.read[c] == columns.expected[c]) continue;
    const int first = FirstDifference(columns, c);
    // A contact that chatters may be caught open or closed at a step's last read.
    if (const StepResult* step = ChatteredIn(steps, c, limits)) {
      faults.push_back(Chattering(c, *step));
    } else if (AllAre(columns.read[c], false)) {
      faults.push_back({FaultKind::kStuckAt0, c + 1, 0, first, Channel(c) + " stuck at 0"});
    } else if (AllAre(columns.read[c], true)) {
      faults.push_back({FaultKind::kStuckAt1, c + 1, 0, first, Channel(c) + " stuck at 1"});
    } else if (auto pair = PairFault(columns, c, named)) {
      faults.push_back(*pair);
    } else if (ShowsAStepLate(columns, c)) {
      faults.push_back({FaultKind::kSlow, c + 1, 0, first,
                        Channel(c) + " slow (still at the level before in step " +
                            std::to_string(first) + ", past the step limit of " +
                            std::to_string(limits.step.count()) + " ms)"});
    } else {
      faults.push_back({FaultKind::kWrongReading, c + 1, 0, first,
                        Channel(c) + " reads wrong from step " + std::to_string(first)});
    }
    named[c] = true;
  }
  // Channels that read right in the end may still have taken too long or chattered.
  for (int c = 0; c < protocol::kChannels; ++c) {
    if (named[c]) continue;
    for (const StepResult& step : steps) {
      const ChannelMeasurement& m = step.channels[c];
      if (Chattered(step, c, limits)) {
        faults.push_back(Chattering(c, step));
        break;
      }
      if (!SettledInTime(m, limits)) {
        faults.push_back({FaultKind::kSlow, c + 1, 0, step.index,
                          Channel(c) + " slow (settled after " + Ms(*m.settled_after) + " to " +
                              Ms(m.settle.value_or(*m.settled_after)) + " ms in step " +
                              std::to_string(step.index) + ", limit " +
                              std::to_string(limits.settle.count()) + " ms)"});
        break;
      }
    }
  }
  return faults;
}

}  // namespace kovit::production
