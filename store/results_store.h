#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "record/attempts.h"
#include "record/expected.h"
#include "record/run_record.h"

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
  // Whether the run was an attempt at either of its units (record::IsAttempt).
  record::AttemptFacts facts;
};
// Which side of a listed run `serial` was on, if either.
std::optional<record::Side> SideOf(const RunSummary& run, const QString& serial);

// One station's day, by its local date: its runs, and how the units it first tested that day
// fared. A unit is a module under test (a known-good module on the jig is none); reference
// runs are left out, and so are aborted runs, from everything but their own count; an
// ERROR is an attempt that did not pass.
struct DayYield {
  QString day;  // yyyy-MM-dd
  QString station;
  int passes = 0;
  int fails = 0;
  int errors = 0;
  int aborted = 0;
  int units = 0;       // first tested this day at this station
  int first_pass = 0;  // of them, passed at their first attempt
  int final_pass = 0;  // of them, passed at their latest attempt
  // The runs that were attempts at a unit; aborted runs are counted apart.
  int Runs() const { return passes + fails + errors; }
  // Shares of `units`; none on a day that first tested no unit (shown as "—", never 0 %).
  std::optional<double> FirstPassYield() const {
    return units == 0 ? std::nullopt : std::optional<double>(double(first_pass) / units);
  }
  std::optional<double> FinalYield() const {
    return units == 0 ? std::nullopt : std::optional<double>(double(final_pass) / units);
  }
};

// A unit the station would not test again: it failed too often and goes to repair.
struct Refusal {
  QString serial;
  QString station;
  QString operator_name;
  QDateTime at;
  int failed_attempts = 0;
  QString reason;
};

// How often a fault of a kind showed on a channel.
struct ChannelFailures {
  int channel = 0;
  QString kind;
  int count = 0;
};

// Every run of the line, with its steps and measurements, in SQLite (a station's own file)
// or PostgreSQL (the line's central store), through Qt SQL. Values are always bound, never
// written into the SQL. Each run goes in within one transaction: a crash loses at most the
// run being added. The store keeps each run as its record says, verdicts included: nothing
// is judged again here. The schema carries its version and a newer program upgrades it in
// place, once, however many programs first meet it together. Every query is checked: a
// store that fails answers with the driver's reason, never with "no runs".
class ResultsStore {
 public:
  // The schema version this program writes.
  static constexpr int kSchemaVersion = 4;

  // kCreate makes the store (and a SQLite file's folder) when it is not there, as a station
  // and an import do; kExisting, for reading, refuses a store that is not there yet.
  enum class Mode { kCreate, kExisting };

  // `where` is a file path (SQLite) or a postgresql://user@host:port/database address; a
  // password never stands in it: the server's client conventions (the password file,
  // PGPASSWORD) supply one. Brings the schema up to date. `up_to` brings it no further than
  // that version (for a test of the upgrade).
  static Expected<std::unique_ptr<ResultsStore>> Open(const QString& where, Mode mode,
                                                      int up_to = kSchemaVersion);
  ~ResultsStore();
  ResultsStore(const ResultsStore&) = delete;
  ResultsStore& operator=(const ResultsStore&) = delete;

  enum class Added { kAdded, kAlreadyThere };
  // Adds a run by its record's id; a run already there is left as it is.
  Expected<Added> Add(const record::RunRecord& record, const QString& record_path);
  struct RecordAt {
    record::RunRecord record;
    QString path;
  };
  // Adds runs in one transaction, for an import: all of them, or on failure none.
  Expected<std::vector<Added>> AddAll(const std::vector<RecordAt>& runs);

  Done AddRefusal(const Refusal& refusal);

  // A unit's runs, newest first: as the alarm or the relay module.
  Expected<std::vector<RunSummary>> History(const QString& serial);
  // Per local day and station from `since` to `until`, both included.
  Expected<std::vector<DayYield>> Yield(const QDate& since, const QDate& until);
  // Faults per channel and kind in the runs of those days (reference runs left out), and
  // how often each channel passed marked marginal.
  Expected<std::vector<ChannelFailures>> FailuresPerChannel(const QDate& since, const QDate& until);
  // The newest runs, newest first.
  Expected<std::vector<RunSummary>> Latest(int count);

  Expected<int> SchemaVersion();
  // Whether the server still answers: a failed query on a store that does not is the end
  // of the connection, not of one run.
  bool Reachable();
  // Where the store is, as named when opened.
  const QString& Where() const { return where_; }
  // The connection, for a test that looks inside.
  QSqlDatabase Database() const;

 private:
  ResultsStore(QString connection, QString where)
      : connection_(std::move(connection)), where_(std::move(where)) {}
  Done Upgrade(int up_to);
  Expected<Added> AddOne(const record::RunRecord& record, const QString& record_path);

  QString connection_;
  QString where_;
};

}  // namespace kovit::store
