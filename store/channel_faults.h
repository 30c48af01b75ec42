#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

#include "record/expected.h"
#include "store/grouping.h"

// The channels over some days: their faults, their marginal passes, and the retests that
// found no fault.
namespace kovit::store {

// How many runs marked a channel marginal.
struct ChannelMarginal {
  int channel = 0;
  int runs = 0;
};

// Faults of a kind on a channel, within a jig, lot or station when asked by one (empty
// otherwise).
struct FaultCount {
  QString group;
  QString kind;
  int channel = 0;
  int count = 0;
};

// A station's count of something: its retests that passed with no fault found.
struct StationCount {
  QString station;
  int count = 0;
};

// How many of the runs of those days that were attempts at a unit marked each channel
// marginal, by channel; a channel none marked is left out.
Expected<std::vector<ChannelMarginal>> MarginalPassesOf(QSqlDatabase& database, const QDate& since,
                                                        const QDate& until);

// The faults of the attempts of those days by kind and channel (a bridge or a swap on both of
// its channels), and by the run's jig, lot or station when `by` names one (kJig, kLot or
// kStation; anything else is refused): the most frequent first, then by group, kind and
// channel.
Expected<std::vector<FaultCount>> FaultParetoOf(QSqlDatabase& database, const QDate& since,
                                                const QDate& until,
                                                std::optional<YieldBy> by = std::nullopt);
// Per station, the passing attempts of those days that came right after a FAILed attempt at
// the same unit (the alarm or the relay module): a fault that a retest no longer finds, the
// contacts of the jig or a connector more often than the unit. Counted once a run, the most
// first, then by station.
Expected<std::vector<StationCount>> NoFaultFoundRetestsOf(QSqlDatabase& database,
                                                          const QDate& since, const QDate& until);

}  // namespace kovit::store
