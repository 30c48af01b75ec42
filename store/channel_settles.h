#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "protocol/module_protocol.h"
#include "record/expected.h"
#include "record/run_result.h"

namespace kovit::store {

// A step as its row keeps it: the relays' expected inputs, and its eight channels' packed
// columns (see StepColumns).
struct PackedStep {
  int expected = 0;
  QString settle_us;         // each channel's latest bound
  QString settled_after_us;  // each channel's earliest bound
  QString results;           // each channel's verdict by name
};

// A channel's settle in one run, a row of the table channel_settles: the slowest earliest
// bound over the steps that moved the channel (what "slow" and "marginal" judge), and the
// latest bound of that same step beside it; none when no step moved it to a level it held.
// The verdict is the channel's worst over the run's steps, by record's names; marginal when
// any step marked it so.
struct ChannelSettle {
  int channel = 0;  // 1..8
  std::optional<double> earliest_ms;
  std::optional<double> latest_ms;
  QString verdict;
  bool marginal = false;
};

// A run's eight channels from its steps in step order, from their columns as the store keeps
// them (a run going in, the upgrade and an archive's import alike); none for a run without
// steps. The relays are all off before the first step.
std::vector<ChannelSettle> ChannelSettlesOf(const std::vector<PackedStep>& steps);

// A channel that read wrong over its run (stuck, bridged, swapped: its verdict "fail") has the
// bounds of what it read, not of a relay settling: a stuck input already at the level a step
// asks for reads 0 ms. One that chattered (verdict "chatter": still bouncing past the settle
// limit) has the bounds of its last bounce, up to the step's limit. Its row keeps them with
// its verdict; capability and the control charts take no settle time from it (a unit's fault
// is no measure of the jig's relays, nor of the product's spread). A slow channel's time is
// one: it is what capability is about.
bool IsSettleTime(const ChannelSettle& channel);
// The same, as a condition on channel_settles under `alias`.
QString IsSettleTimeSql(const QString& alias);

// The statement that adds `channels` rows, and their values bound to it in its order: for a
// caller that keeps it prepared.
QString ChannelSettlesInsert(int channels);
void BindChannelSettles(QSqlQuery& insert, const QString& run_id,
                        const std::vector<ChannelSettle>& channels);

// The same channels in the run's own row, for the reports that read a month of runs: a row a
// run instead of eight is what lets them answer at once. Each channel's earliest and latest
// bound in µs, comma-separated in channel order with an empty place for none or for a channel
// that is no settle time (IsSettleTime), as a step's columns keep them; and the channels marked
// marginal as bits (channel 1 the lowest).
struct RunChannelBounds {
  QString earliest_us;
  QString latest_us;
  int marginal_channels = 0;
};
// They go in with the run's row: a station's role adds rows to runs and never changes one.
RunChannelBounds RunChannelBoundsOf(const std::vector<ChannelSettle>& channels);
// Each channel's bound in ms from one of those columns, by channel - 1; none where empty.
using ChannelsMs = std::array<std::optional<double>, protocol::kChannels>;
ChannelsMs ChannelsMsOf(const QString& packed_us);

// The rows of one run, in one statement, inside the caller's transaction.
Done AddChannelSettles(QSqlDatabase& database, const QString& run_id,
                       const std::vector<ChannelSettle>& channels);

// Version 9: every kept run's channels, from its steps' rows, `runs_a_page` runs read at a
// time.
inline constexpr int kFillRunsAPage = 2000;
Done FillChannelSettles(QSqlDatabase& database, int runs_a_page = kFillRunsAPage);

// Version 11: every kept run's own channel columns, from its rows of channel_settles; with
// `only` (versions 13 and 14), only the runs with a channel of that verdict.
Done FillRunChannelBounds(QSqlDatabase& database,
                          std::optional<record::ChannelVerdict> only = std::nullopt);

}  // namespace kovit::store
