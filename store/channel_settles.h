#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <optional>
#include <vector>

#include "record/expected.h"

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

// The statement that adds `channels` rows, and their values bound to it in its order: for a
// caller that keeps it prepared.
QString ChannelSettlesInsert(int channels);
void BindChannelSettles(QSqlQuery& insert, const QString& run_id,
                        const std::vector<ChannelSettle>& channels);

// The rows of one run, in one statement, inside the caller's transaction.
Done AddChannelSettles(QSqlDatabase& database, const QString& run_id,
                       const std::vector<ChannelSettle>& channels);

// Version 9: every kept run's channels, from its steps' rows, `runs_a_page` runs read at a
// time.
inline constexpr int kFillRunsAPage = 2000;
Done FillChannelSettles(QSqlDatabase& database, int runs_a_page = kFillRunsAPage);

}  // namespace kovit::store
