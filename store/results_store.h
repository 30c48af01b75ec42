#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <vector>

#include "record/expected.h"
#include "record/run_record.h"
#include "store/channel_faults.h"
#include "store/connection.h"
#include "store/grouping.h"
#include "store/jig_health.h"
#include "store/jig_holds.h"
#include "store/line_now.h"
#include "store/outbox.h"
#include "store/refusals.h"
#include "store/run_archive.h"
#include "store/run_history.h"
#include "store/run_rows.h"
#include "store/schema.h"
#include "store/settle_capability.h"
#include "store/settle_series.h"
#include "store/stations.h"
#include "store/units.h"
#include "store/yield.h"

namespace kovit::store {

// Every run of the line, with its steps and measurements, in SQLite (a station's own file)
// or PostgreSQL (the line's central store), through Qt SQL. Values are always bound, never
// written into the SQL. Each run goes in within one transaction: a crash loses at most the
// run being added. The store keeps each run as its record says, verdicts included: nothing
// is judged again here; whether a run was an attempt at each of its units is worked out once,
// by record::IsAttempt, as it goes in. The schema carries its version and a newer program
// upgrades it in place, once, however many programs first meet it together. Every query is
// checked: a store that fails answers with the driver's reason, never with "no runs".
class ResultsStore {
 public:
  // Error::code of a kAsItIs store whose schema is not this program's.
  static constexpr const char* kOtherSchema = "kovit-other-schema";

  // The schema version this program writes.
  static constexpr int kSchemaVersion = kLatestSchema;

  using Mode = OpenMode;

  // `where` is a file path (SQLite) or a postgresql://user@host:port/database address; a
  // password never stands in it: the server's client conventions (the password file,
  // PGPASSWORD) supply one; libpq's TLS parameters may follow it (?sslmode=verify-full&...).
  // Brings the schema up to date unless `mode` is kAsItIs. `up_to` brings it no further than
  // that version (for a test of the upgrade). On a server, `until` bounds the connecting, the
  // session's set-up and the schema's check together (see OpenConnection); without it each
  // question waits kServerAnswerBound at most.
  static Expected<std::unique_ptr<ResultsStore>> Open(const QString& where, Mode mode,
                                                      int up_to = kSchemaVersion,
                                                      Deadline until = kNoDeadline);
  // Parts from the server within kServerPartingBound (see Close).
  ~ResultsStore();
  // Parts from the server by `until`: what a try someone waits for ends with. The store is
  // not used after it.
  void Close(Deadline until);
  ResultsStore(const ResultsStore&) = delete;
  ResultsStore& operator=(const ResultsStore&) = delete;

  using Added = store::Added;
  // Whether what is added to this store is also queued for the line's store (see outbox.h).
  using ForLine = store::ForLine;
  // Adds a run by its record's id; a run already there is left as it is. With kQueue the run
  // is queued for the line's store in the same transaction: kept and queued, or neither; a
  // run that was there already is not queued again.
  Expected<Added> Add(const record::RunRecord& record, const QString& record_path,
                      ForLine for_line = ForLine::kNo);
  struct RecordAt {
    record::RunRecord record;
    QString path;
  };
  // Adds runs in one transaction, for an import: all of them, or on failure none.
  Expected<std::vector<Added>> AddAll(const std::vector<RecordAt>& runs);

  Done AddRefusal(const Refusal& refusal);

  // The runs started before `before` moved out into archive files in `folder` (see
  // ArchiveRunsBefore), and an archive file's runs added back, as they were.
  Expected<Archived> ArchiveBefore(const QDate& before, const QString& folder);
  Expected<Imported> ImportArchive(const QString& path);

  // The queue for the line's store (see outbox.h).
  Expected<std::vector<QueuedEntry>> Queued(int count);
  Expected<std::vector<QueuedEntry>> QueuedList();
  Done Dequeue(QueuedKind kind, const QString& id);
  Done NoteFailedTry(QueuedKind kind, const QString& id, const QString& reason);
  Done SetAside(QueuedKind kind, const QString& id, const QString& reason);
  Expected<OutboxState> Outbox();

  // A unit's runs, newest first: as the alarm or the relay module, attempts or not.
  Expected<std::vector<RunSummary>> History(const QString& serial);
  // Per local day and station (or what `by` names) from `since` to `until`, both included
  // (see DayYield).
  Expected<std::vector<DayYield>> Yield(const QDate& since, const QDate& until,
                                        YieldBy by = YieldBy::kStation);
  // A unit's row: its first, second and latest attempt, and its failed ones that the repair
  // limit counts; none when it had no attempt yet.
  Expected<std::optional<UnitRow>> Unit(const QString& serial, record::Side side);
  // Every station's latest run, by station.
  Expected<std::vector<StationLatest>> StationsLatest();
  // How often each channel passed marked marginal in those days' attempts (see
  // MarginalPassesOf).
  Expected<std::vector<ChannelMarginal>> MarginalPasses(const QDate& since, const QDate& until);
  // Each channel's settle times per jig (and what `by` names), limit, pattern set and what
  // the runs measured, for capability.
  Expected<std::vector<SettleGroup>> SettleGroups(const QDate& since, const QDate& until,
                                                  std::optional<YieldBy> by = std::nullopt);
  // Each channel's settle times in run order, in the series the control charts watch (see
  // SettleSeriesOf): the jig's own, and the product's when asked for.
  Expected<std::vector<SettleSeries>> SeriesInRunOrder(const QDate& since, const QDate& until,
                                                       bool with_product);
  // The faults of those days' attempts, most first (see FaultParetoOf), and the passing
  // retests that found no fault per station (see NoFaultFoundRetestsOf).
  Expected<std::vector<FaultCount>> FaultPareto(const QDate& since, const QDate& until,
                                                std::optional<YieldBy> by = std::nullopt);
  Expected<std::vector<StationCount>> NoFaultFoundRetests(const QDate& since, const QDate& until);
  // The suspect units not tested again since their suspect FAIL (see SuspectsToRetest).
  Expected<std::vector<SuspectToRetest>> SuspectsToRetest();
  // A mark on a jig: its charts start a new baseline at its next run. With kQueue it is queued
  // for the line's store with it.
  Done MarkJig(const JigMark& mark, ForLine for_line = ForLine::kNo);
  // The newest runs, newest first.
  Expected<std::vector<RunSummary>> Latest(int count);
  // What the line's board asks beside the reports (see line_now.h).
  Expected<std::vector<RunSeen>> LatestFails(int count);
  Expected<std::vector<RunSeen>> UnitRuns(const QString& serial);
  Expected<std::vector<WarningInForce>> WarningsInForce();
  Expected<QString> ChangeStamp();

  Expected<int> SchemaVersion();
  // Whether the server still answers: a failed query on a store that does not is the end
  // of the connection, not of one run.
  bool Reachable();
  // Asks the server to give up any statement itself shortly before `until` (see
  // OpenConnection), if what it was asked before lets one run past it. Nothing on SQLite.
  Done GiveUpBefore(Deadline until);
  // Where the store is, as named when opened.
  const QString& Where() const { return where_; }
  // The connection, for a test that looks inside.
  QSqlDatabase Database() const;

 private:
  ResultsStore(QString connection, QString where)
      : connection_(std::move(connection)), where_(std::move(where)) {}

  QString connection_;
  QString where_;
  bool closed_ = false;
  // The server's statement_timeout as this program set it; 0: none.
  int gives_up_after_ms_ = 0;
  // Adds runs on this connection, made at the first run added; gone before the connection is.
  std::unique_ptr<RunWriter> writer_;
  RunWriter& Writer();
};

}  // namespace kovit::store
