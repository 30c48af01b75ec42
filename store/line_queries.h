#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

#include "record/attempts.h"
#include "record/expected.h"

namespace kovit::store {

// One run as the queries list it.
struct RunSummary {
  QString id;
  QString alarm_serial;
  QString relay_serial;
  QString station;
  QString outcome;
  QString started_local;  // ISO 8601 with the station's offset
  QString record_path;
  // What decides whether the run was an attempt at either of its units: ask
  // record::IsAttempt with SideOf.
  record::AttemptFacts facts;
};
// Which side of a listed run `serial` was on, if either.
std::optional<record::Side> SideOf(const RunSummary& run, const QString& serial);

// One station's day, by its local date: its runs, and how the units it first tested that day
// fared. Everything here counts attempts (record::IsAttempt): a known-good module on the jig
// is no unit, reference runs are left out, and so is an ERROR before any byte was written
// (a busy port); an ERROR after one is an attempt that did not pass. Aborted runs are no
// attempts and have a count of their own.
struct DayYield {
  QString day;  // yyyy-MM-dd
  QString station;
  // The runs that were attempts at one unit or both, by their outcome.
  int passes = 0;
  int fails = 0;
  int errors = 0;
  int aborted = 0;     // aborted runs (not reference runs), apart
  int units = 0;       // first attempted this day at this station
  int first_pass = 0;  // of them, passed at their first attempt
  int final_pass = 0;  // of them, passed at their latest attempt
  // The runs that were attempts; aborted runs are counted apart. What the station's status
  // line and the yield report both show as the day's runs.
  int Runs() const { return passes + fails + errors; }
  // Shares of `units`; none on a day that first tested no unit (shown as "—", never 0 %).
  std::optional<double> FirstPassYield() const {
    return units == 0 ? std::nullopt : std::optional<double>(double(first_pass) / units);
  }
  std::optional<double> FinalYield() const {
    return units == 0 ? std::nullopt : std::optional<double>(double(final_pass) / units);
  }
};

// How often a fault of a kind showed on a channel.
struct ChannelFailures {
  int channel = 0;
  QString kind;
  int count = 0;
};

// The line's questions, each one checked: a store that fails answers with the driver's
// reason, never with "no runs".

// A unit's runs, newest first: as the alarm or the relay module, attempts or not.
Expected<std::vector<RunSummary>> HistoryOf(QSqlDatabase& database, const QString& serial);
// The newest runs, newest first.
Expected<std::vector<RunSummary>> LatestRuns(QSqlDatabase& database, int count);
// Per local day and station from `since` to `until`, both included.
Expected<std::vector<DayYield>> YieldOf(QSqlDatabase& database, const QDate& since,
                                        const QDate& until);
// Faults per channel and kind in the runs of those days that were attempts at a unit, and
// how often each channel passed marked marginal.
Expected<std::vector<ChannelFailures>> FailuresPerChannelOf(QSqlDatabase& database,
                                                            const QDate& since, const QDate& until);

}  // namespace kovit::store
