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

// What the yield is told apart by, beside the day: an attribute of each unit's first attempt
// (and of each run, for the runs' counts). By revision, a unit goes under its own module's
// revision, named with its side ("alarm B2"), and a run under each of its modules'.
enum class YieldBy { kStation, kJig, kLot, kRevision, kOperator };
// "station", "jig", "lot", "revision", "operator".
const char* Name(YieldBy by);
std::optional<YieldBy> YieldByNamed(const QString& name);

// One station's day (or jig's, lot's, revision's, operator's: see YieldBy), by its local
// date: its runs, and how the units it first tested that day fared. Everything here counts
// attempts (record::IsAttempt): a known-good module on the jig is no unit, reference runs are
// left out, and so is an ERROR before any byte was written (a busy port); an ERROR after one
// is an attempt that did not pass. Aborted runs are no attempts and have a count of their own.
struct DayYield {
  QString day;    // yyyy-MM-dd
  QString group;  // the station, or the jig, lot, revision or operator asked for
  // The runs of the day that were attempts at one unit or both, by their outcome.
  int passes = 0;
  int fails = 0;
  int errors = 0;
  int aborted = 0;      // aborted runs (not reference runs), apart
  int units = 0;        // first attempted this day, here
  int first_pass = 0;   // of them, passed at their first attempt
  int second_pass = 0;  // of them, passed at their first or their second attempt
  int final_pass = 0;   // of them, passed at their latest attempt
  // Every attempt these units have had, whenever, and of them the ERRORs: a station or jig
  // whose runs break off more than the others'.
  int attempts = 0;
  int error_attempts = 0;
  // Of the units, those whose first attempt was a FAIL measured on a jig that was failing
  // (suspect): what the first-pass yield without them leaves out.
  int suspect_units = 0;
  // The runs that were attempts; aborted runs are counted apart. What the station's status
  // line and the yield report both show as the day's runs.
  int Runs() const { return passes + fails + errors; }
  // Shares of `units`; none on a day that first tested no unit (shown as "—", never 0 %).
  std::optional<double> FirstPassYield() const { return Share(first_pass, units); }
  std::optional<double> FirstPassYieldWithoutSuspects() const {
    return Share(first_pass, units - suspect_units);
  }
  std::optional<double> SecondPassYield() const { return Share(second_pass, units); }
  std::optional<double> FinalYield() const { return Share(final_pass, units); }
  std::optional<double> ErrorRate() const { return Share(error_attempts, attempts); }

 private:
  static std::optional<double> Share(int part, int whole) {
    return whole == 0 ? std::nullopt : std::optional<double>(double(part) / whole);
  }
};

// A station's latest run in the store, so that one that went quiet shows.
struct StationLatest {
  QString station;
  QString jig;  // of that run
  QString started_utc;
  QString run_id;
  QString outcome;
  QString day;            // the station's local day of that run
  int runs_that_day = 0;  // every run the station made on that day
};

// How many runs marked a channel marginal.
struct ChannelMarginal {
  int channel = 0;
  int runs = 0;
};

// Faults of a kind on a channel, within a jig or a lot when asked by one (empty otherwise).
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

// The line's questions, each one checked: a store that fails answers with the driver's
// reason, never with "no runs".

// A unit's runs, newest first: as the alarm or the relay module, attempts or not.
Expected<std::vector<RunSummary>> HistoryOf(QSqlDatabase& database, const QString& serial);
// The newest runs, newest first.
Expected<std::vector<RunSummary>> LatestRuns(QSqlDatabase& database, int count);
// Per local day and station (or what `by` names) from `since` to `until`, both included:
// the units from the units table, by their first attempt; the runs by their own day.
Expected<std::vector<DayYield>> YieldOf(QSqlDatabase& database, const QDate& since,
                                        const QDate& until, YieldBy by = YieldBy::kStation);
// Every station's latest run, by station.
Expected<std::vector<StationLatest>> StationsLatestOf(QSqlDatabase& database);
// How many of the runs of those days that were attempts at a unit marked each channel
// marginal, by channel; a channel none marked is left out.
Expected<std::vector<ChannelMarginal>> MarginalPassesOf(QSqlDatabase& database, const QDate& since,
                                                        const QDate& until);

// The faults of the attempts of those days by kind and channel (a bridge or a swap on both of
// its channels), and by the run's jig or lot when `by` names one (kJig or kLot; anything else
// is refused): the most frequent first, then by group, kind and channel.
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
