#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "production/record.h"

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
};

// One day's outcomes, by the stations' local date.
struct DayYield {
  QString day;  // yyyy-MM-dd
  int passes = 0;
  int fails = 0;
  int errors = 0;
  int aborted = 0;
  // Of the units tested to a verdict, the share that passed; 0 when none was.
  double Yield() const { return passes + fails == 0 ? 0 : double(passes) / (passes + fails); }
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
// run being added. The schema carries its version and a newer program upgrades it in place.
class ResultsStore {
 public:
  // The schema version this program writes.
  static constexpr int kSchemaVersion = 2;

  // `where` is a file path (SQLite) or a postgresql://user@host:port/database address; a
  // password never stands in it: the server's client conventions (the password file,
  // PGPASSWORD) supply one. Creates or upgrades the schema. Nothing and the reason on failure.
  // `up_to` brings it no further than that version (for a test of the upgrade).
  static std::unique_ptr<ResultsStore> Open(const QString& where, QString* problem,
                                            int up_to = kSchemaVersion);
  ~ResultsStore();
  ResultsStore(const ResultsStore&) = delete;
  ResultsStore& operator=(const ResultsStore&) = delete;

  enum class Added { kAdded, kAlreadyThere, kFailed };
  // Adds a run by its record's id; a run already there is left as it is.
  Added Add(const production::RunRecord& record, const QString& record_path, QString* problem);

  // A unit's runs, newest first: as the alarm or the relay module.
  std::vector<RunSummary> History(const QString& serial);
  // Outcomes per local day from `since` to `until`, both included.
  std::vector<DayYield> Yield(const QDate& since, const QDate& until);
  // Faults per channel and kind in the runs of those days.
  std::vector<ChannelFailures> FailuresPerChannel(const QDate& since, const QDate& until);
  // The newest runs, newest first.
  std::vector<RunSummary> Latest(int count);

  int SchemaVersion();
  // The connection, for a test that looks inside.
  QSqlDatabase Database() const;

 private:
  explicit ResultsStore(QString connection) : connection_(std::move(connection)) {}
  bool Upgrade(int up_to, QString* problem);

  QString connection_;
};

}  // namespace kovit::store
