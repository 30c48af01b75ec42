/*
 * Boils a run's steps down to one row a channel: the slowest settle, the worst verdict and whether
 * any step was marginal. ChannelSettlesOf does this from the comma-separated step columns,
 * AddChannelSettles stores the rows, and RunChannelBoundsOf packs them again for the run's own
 * row. The two Fill functions do the same for runs already in the store, the first from the steps
 * and the second from the rows the first wrote, so they run in that order. What the C++ and the
 * SQL write must agree.
 */
#include "store/channel_settles.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cmath>

#include "protocol/module_protocol.h"
#include "record/run_result.h"
#include "store/sql.h"
#include "store/step_columns.h"

namespace kovit::store {

namespace {

using record::ChannelVerdict;

// Which verdict of a channel's steps stands for its run: a fault over a slow settle over a
// marginal pass over a pass.
int Severity(ChannelVerdict verdict) {
  switch (verdict) {
    case ChannelVerdict::kWrong:
      return 4;
    case ChannelVerdict::kChattering:
      return 3;
    case ChannelVerdict::kSlow:
      return 2;
    case ChannelVerdict::kMarginal:
      return 1;
    case ChannelVerdict::kPass:
      break;
  }
  // A pass ranks lowest, and ChannelSettlesOf replaces a verdict only by a strictly higher one.
  return 0;
}

// No value for a place past the end of the list, an empty place or text that is not a whole
// number; otherwise µs become ms, "1500" giving 1.5.
std::optional<double> MsAt(const QStringList& values, int c) {
  if (c >= values.size() || values[c].isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 us = values[c].toLongLong(&ok);
  if (!ok) return std::nullopt;
  return us / 1000.0;
}

// Runs per statement as the upgrade fills the table: well under SQLite's oldest limit of 999
// bound values.
constexpr int kRunsPerInsert = 20;

}  // namespace

// A wrong or chattering channel may have times, but they do not measure a settling, so they are
// kept out of the run's bounds. IsSettleTimeSql is the same test in SQL: change both together.
bool IsSettleTime(const ChannelSettle& channel) {
  return channel.verdict != QLatin1String(record::Name(ChannelVerdict::kWrong)) &&
         channel.verdict != QLatin1String(record::Name(ChannelVerdict::kChattering));
}

QString IsSettleTimeSql(const QString& alias) {
  return QString("%1.verdict NOT IN ('%2', '%3')")
      .arg(alias, record::Name(ChannelVerdict::kWrong), record::Name(ChannelVerdict::kChattering));
}

// Six places a row, in the order BindChannelSettles binds them. `rows` must be at least 1, since
// VALUES with nothing after it is no statement.
QString ChannelSettlesInsert(int rows) {
  QStringList places;
  for (int i = 0; i < rows; ++i) places << "(?, ?, ?, ?, ?, ?)";
  return "INSERT INTO channel_settles (run_id, channel, earliest_ms, latest_ms, verdict, "
         "marginal) VALUES " +
         places.join(", ");
}

// Appends to what is already bound, so several runs can be bound one after another for one larger
// statement; the caller executes it once the places are full.
void BindChannelSettles(QSqlQuery& insert, const QString& run_id,
                        const std::vector<ChannelSettle>& channels) {
  for (const ChannelSettle& c : channels) {
    insert.addBindValue(run_id);
    insert.addBindValue(c.channel);
    insert.addBindValue(c.earliest_ms ? QVariant(*c.earliest_ms)
                                      : QVariant(QMetaType::fromType<double>()));
    insert.addBindValue(c.latest_ms ? QVariant(*c.latest_ms)
                                    : QVariant(QMetaType::fromType<double>()));
    insert.addBindValue(c.verdict);
    insert.addBindValue(c.marginal ? 1 : 0);
  }
}

// The steps must come in the order they ran, as each is compared with the relays of the one
// before. No steps give no rows; otherwise there is one row for each channel, even one that never
// switched.
std::vector<ChannelSettle> ChannelSettlesOf(const std::vector<PackedStep>& steps) {
  if (steps.empty()) return {};
  std::vector<ChannelSettle> channels(protocol::kChannels);
  std::array<ChannelVerdict, protocol::kChannels> worst{};
  int before = 0;  // every relay off
  for (const PackedStep& step : steps) {
    const QStringList earliest = step.settled_after_us.split(',');
    const QStringList latest = step.settle_us.split(',');
    const QStringList results = step.results.split(',');
    for (int c = 0; c < protocol::kChannels; ++c) {
      ChannelSettle& channel = channels[c];
      const auto verdict = c < results.size()
                               ? record::Named<ChannelVerdict>(results[c].toStdString())
                               : std::nullopt;
      if (verdict) {
        // The verdict counts at each step, whether or not the channel switched there. The marginal
        // flag is kept apart from it: a channel marginal in one step and slow in another ends as
        // slow and still marginal.
        if (Severity(*verdict) > Severity(worst[c])) worst[c] = *verdict;
        channel.marginal = channel.marginal || *verdict == ChannelVerdict::kMarginal;
      }
      const int bit = 1 << c;
      // Only a channel whose relay changes has something to settle. Going from expected 1 to 3,
      // bit 0 stays and bit 1 changes, so just the second channel's times are looked at.
      if ((step.expected & bit) == (before & bit)) continue;
      const auto after = MsAt(earliest, c);
      // Both bounds come from one step, the one with the greatest earliest time, so they stay a
      // pair: 2000 to 2500 µs in one step and 1500 to 3000 in another give 2.0 and 2.5 ms, not
      // 3.0. On a tie the first step stays.
      if (after && (!channel.earliest_ms || *after > *channel.earliest_ms)) {
        channel.earliest_ms = after;
        channel.latest_ms = MsAt(latest, c);
      }
    }
    before = step.expected;
  }
  for (int c = 0; c < protocol::kChannels; ++c) {
    channels[c].channel = c + 1;
    channels[c].verdict = record::Name(worst[c]);
  }
  return channels;
}

// The place in the list is the channel, so a channel without a time still adds an empty one. The
// mask has bit 0 for channel 1: channels 1 and 3 marginal give 1 + 4 = 5.
RunChannelBounds RunChannelBoundsOf(const std::vector<ChannelSettle>& channels) {
  RunChannelBounds bounds;
  QStringList earliest;
  QStringList latest;
  const auto us = [](const std::optional<double>& ms) {
    // Rounded, not cut off: ms as a double times 1000 can fall just short of the whole µs it came
    // from.
    return ms ? QString::number(std::llround(*ms * 1000)) : QString();
  };
  for (const ChannelSettle& c : channels) {
    const bool settled = IsSettleTime(c);
    earliest << (settled ? us(c.earliest_ms) : QString());
    latest << (settled ? us(c.latest_ms) : QString());
    if (c.marginal) bounds.marginal_channels |= 1 << (c.channel - 1);
  }
  bounds.earliest_us = earliest.join(',');
  bounds.latest_us = latest.join(',');
  return bounds;
}

// Reads one packed list in a single pass: "1500,,-20" sets the first channel to 1.5 ms, leaves the
// second unset and sets the third to -0.02. Places beyond the last channel are ignored.
ChannelsMs ChannelsMsOf(const QString& packed_us) {
  // By hand: a month's report reads hundreds of thousands of these.
  ChannelsMs channels;
  std::size_t c = 0;
  qint64 us = 0;
  bool digits = false;
  bool negative = false;
  bool broken = false;
  const auto place = [&] {
    // A place with a stray character or without a digit stays unset, and place() then clears the
    // state, so it does not spoil the ones after it.
    if (c < channels.size() && digits && !broken) channels[c] = (negative ? -us : us) / 1000.0;
    ++c;
    us = 0;
    digits = negative = broken = false;
  };
  for (const QChar ch : packed_us) {
    const char16_t u = ch.unicode();
    if (u == u',') {
      place();
    } else if (u >= u'0' && u <= u'9') {
      us = us * 10 + (u - u'0');
      digits = true;
    } else if (u == u'-' && !digits && !negative) {
      negative = true;
    } else {
      broken = true;
    }
  }
  // The last value has no comma after it and is placed here.
  if (!packed_us.isEmpty()) place();
  return channels;
}

Done AddChannelSettles(QSqlDatabase& database, const QString& run_id,
                       const std::vector<ChannelSettle>& channels) {
  if (channels.empty()) return {};
  QSqlQuery insert(database);
  const QString doing = "cannot add the channel settles of run " + run_id;
  if (!insert.prepare(ChannelSettlesInsert(static_cast<int>(channels.size()))))
    return Failed(doing, insert);
  BindChannelSettles(insert, run_id, channels);
  if (!insert.exec()) return Failed(doing, insert);
  return {};
}

// Opens no transaction, so pages written before a failure are left to the caller. The inserts have
// no conflict clause: the runs should have no rows yet. `runs_a_page` must be at least 1, as 0
// finds no run and ends as if all were done.
Done FillChannelSettles(QSqlDatabase& database, int runs_a_page) {
  const QString doing = "cannot fill the channel settles";
  // A page of runs at a time, by id: a line's store of millions of steps is never held whole.
  QSqlQuery page(database);
  QSqlQuery read(database);
  QSqlQuery full(database);
  if (!page.prepare("SELECT id FROM runs WHERE id > ? ORDER BY id LIMIT ?")) {
    return Failed(doing, page);
  }
  if (!read.prepare("SELECT run_id, expected, channel_settle_us, channel_settled_after_us, "
                    "channel_results FROM steps WHERE run_id >= ? AND run_id <= ? "
                    "ORDER BY run_id, step_index")) {
    return Failed(doing, read);
  }
  if (!full.prepare(ChannelSettlesInsert(kRunsPerInsert * protocol::kChannels)))
    return Failed(doing, full);
  QString after("");  // before every id: empty, never null (NULL would match none)
  for (;;) {
    page.addBindValue(after);
    page.addBindValue(runs_a_page);
    if (!page.exec()) return Failed(doing, page);
    QString first;
    QString last;
    while (page.next()) {
      // An empty string stands for "none yet", which works because the page asks for ids greater
      // than the empty one.
      if (first.isEmpty()) first = page.value(0).toString();
      last = page.value(0).toString();
    }
    if (page.lastError().isValid()) return Failed(doing, page);
    // Ends the read but keeps the statement prepared, so no cursor is open on runs during the
    // inserts and the next turn can bind again.
    page.finish();
    if (last.isEmpty()) return {};
    read.addBindValue(first);
    read.addBindValue(last);
    if (!read.exec()) return Failed(doing, read);
    std::vector<std::pair<QString, std::vector<PackedStep>>> runs;
    while (read.next()) {
      const QString run_id = read.value(0).toString();
      // The rows are ordered by run, so a new id means a new run. A run without steps does not
      // appear here and gets no rows.
      if (runs.empty() || runs.back().first != run_id) runs.push_back({run_id, {}});
      runs.back().second.push_back({read.value(1).toInt(), read.value(2).toString(),
                                    read.value(3).toString(), read.value(4).toString()});
    }
    if (read.lastError().isValid()) return Failed(doing, read);
    read.finish();
    std::size_t next = 0;
    // Full batches first, the rest run by run: 45 runs make two statements of 20 and five single
    // ones. Each run here has a step, so it binds exactly one row a channel, as many as the
    // prepared statement has places for.
    for (; next + kRunsPerInsert <= runs.size(); next += kRunsPerInsert) {
      for (std::size_t i = next; i < next + kRunsPerInsert; ++i) {
        BindChannelSettles(full, runs[i].first, ChannelSettlesOf(runs[i].second));
      }
      if (!full.exec()) return Failed(doing, full);
    }
    for (; next < runs.size(); ++next) {
      if (const Done added =
              AddChannelSettles(database, runs[next].first, ChannelSettlesOf(runs[next].second));
          !added) {
        return added;
      }
    }
    // The next page starts behind the last id of this one, including runs that had no steps, so
    // the loop moves on and ends.
    after = last;
  }
}

// With `only`, just the runs with a channel of that verdict are written; without it, each run in
// the store is.
Done FillRunChannelBounds(QSqlDatabase& database, std::optional<ChannelVerdict> only) {
  // In one statement, on the server: a line's store of a million runs is filled in seconds,
  // where a round trip a run would take minutes. Each value as RunChannelBoundsOf writes it:
  // whole µs, an empty place for none or for no settle time, in channel order, each channel
  // looked up by its key (no aggregate whose order SQLite leaves open); none for a run without
  // the rows.
  const auto of = [](int channel, const QString& value) {
    // Gives NULL when the run has no row for the channel. Joined with ||, that makes the whole
    // packed column NULL, which is how a run without rows ends up with none.
    return QString("(SELECT %1 FROM channel_settles c WHERE c.run_id = runs.id AND c.channel = %2)")
        .arg(value)
        .arg(channel);
  };
  const auto packed = [&](const char* column) {
    QStringList places;
    for (int channel = 1; channel <= protocol::kChannels; ++channel) {
      // COALESCE turns a missing time into an empty place, since a NULL there would wipe out the
      // other channels' values too. The cast to BIGINT drops the decimals: 1.5 ms becomes '1500',
      // not '1500.0'.
      places << of(channel, QString("CASE WHEN %1 THEN COALESCE(CAST(CAST(ROUND(c.%2 * 1000) AS "
                                    "BIGINT) AS VARCHAR(20)), '') ELSE '' END")
                                .arg(IsSettleTimeSql("c"), column));
    }
    return places.join(" || ',' || ");
  };
  QStringList marginal;
  for (int channel = 1; channel <= protocol::kChannels; ++channel) {
    // The flag is 0 or 1 and each channel has its own bit, so adding gives the same mask as the OR
    // in RunChannelBoundsOf. A missing row counts as 0, or the sum would be NULL.
    marginal << "COALESCE(" + of(channel, QString("c.marginal * %1").arg(1 << (channel - 1))) +
                    ", 0)";
  }
  QSqlQuery fill(database);
  QString sql = "UPDATE runs SET channel_earliest_us = " + packed("earliest_ms") +
                ", channel_latest_us = " + packed("latest_ms") +
                ", marginal_channels = " + marginal.join(" + ");
  if (only) {
    sql += QString(" WHERE id IN (SELECT c.run_id FROM channel_settles c WHERE c.verdict = '%1')")
               .arg(record::Name(*only));
  }
  if (!fill.exec(sql)) return Failed("cannot fill the runs' channel bounds", fill);
  return {};
}

}  // namespace kovit::store
