/*
 * Opens a results store on a database connection of its own and answers every question about it
 * through that connection. Open connects, checks or upgrades the schema and hands over the store;
 * from then on each method takes a handle by name and passes it to the function that does the
 * work. Adding runs is the part with logic here: it goes through one RunWriter kept between calls,
 * inside a transaction. Close frees that writer before it closes the connection, and the
 * destructor removes the connection last.
 */
#include "store/results_store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "store/server_watch.h"
#include "store/sql.h"

namespace kovit::store {

namespace {

const char* const kOwnerUpgrades =
    ": the database's owner makes it or brings it up to date with "
    "kovit-production-test --store ADDRESS --upgrade-store";

}  // namespace

// With kCreate the version check is skipped and the schema is brought up to date at once. In the
// other modes a store must already be there; kAsItIs then returns without changing the schema, and
// what remains goes on to the upgrade.
Expected<std::unique_ptr<ResultsStore>> ResultsStore::Open(const QString& where, Mode mode,
                                                           int up_to, Deadline until) {
  // Qt registers connections by name for the whole process, so a fixed name would make a second
  // open store replace the first one's connection.
  const QString connection = "kovit-store-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
  // The store owns the connection from here, and outlives every handle on it in this call.
  std::unique_ptr<ResultsStore> store(new ResultsStore(connection, where));
  if (const Done opened = OpenConnection(connection, where, mode, until); !opened) {
    return opened.error();
  }
  store->gives_up_after_ms_ = ServerGivesUpAfterMs(until);
  if (mode != Mode::kCreate) {
    // Guards only the version question: the watch ends with this block, before any upgrade starts.
    const ServerWatch watch(store->Database(), Sooner(until, kServerAnswerBound));
    const auto version = store->SchemaVersion();
    if (!version) return version.error();
    if (*version == 0) {
      // Messages name the address only up to its first question mark, which keeps the options
      // behind it out of them.
      return Error{where.section('?', 0, 0) + " is no results store" +
                       (mode == Mode::kAsItIs ? kOwnerUpgrades : QString()),
                   mode == Mode::kAsItIs ? kOtherSchema : QString()};
    }
    // The version has to match exactly. If this program uses 5, a store at 3 is refused with the
    // owner's upgrade command, and one at 7 with the hint that a program of that version is
    // needed. Both errors carry kOtherSchema, so a caller can tell them from a failed connection
    // without reading the text.
    if (mode == Mode::kAsItIs) {
      if (*version != kSchemaVersion) {
        return Error{
            QString("the store %1 has schema version %2, and this program uses version "
                    "%3")
                    .arg(where.section('?', 0, 0))
                    .arg(*version)
                    .arg(kSchemaVersion) +
                (*version < kSchemaVersion ? QString(kOwnerUpgrades)
                                           : QString("; a program of the store's version is "
                                                     "needed")),
            kOtherSchema};
      }
      return store;
    }
  }
  QSqlDatabase database = store->Database();
  if (const Done upgraded = BringUpToDate(database, where, up_to); !upgraded) {
    return upgraded.error();
  }
  return store;
}

// Qt wants no handle or query left on a connection when it is removed, so Close comes first and
// drops the writer. If the store was closed earlier, that call does nothing.
ResultsStore::~ResultsStore() {
  Close(Sooner(kNoDeadline, kServerPartingBound));
  QSqlDatabase::removeDatabase(connection_);
}

void ResultsStore::Close(Deadline until) {
  if (closed_) return;
  closed_ = true;
  {
    // A network gone silent since the last run would hold each prepared statement's freeing
    // for ever.
    const ServerWatch watch(Database(), until);
    // Reset while the connection is still open and under watch; the statements have to go before
    // the connection they were prepared on is closed.
    writer_.reset();
  }
  QSqlDatabase database = Database();
  database.close();
}

QSqlDatabase ResultsStore::Database() const {
  // The false tells Qt not to open the connection: with its default, asking for a handle after
  // Close would quietly connect again.
  return QSqlDatabase::database(connection_, false);
}

Expected<int> ResultsStore::SchemaVersion() {
  QSqlDatabase database = Database();
  return SchemaVersionOf(database, where_);
}

bool ResultsStore::Reachable() {
  QSqlQuery query(Database());
  return query.exec("SELECT 1");
}

// Lowers the server's own time limit for statements when the deadline needs it. With 5000 ms in
// force, a deadline 4950 ms away changes nothing, as 5000 is within 4950 + 100; one 3000 ms away
// sets 3000. With no limit in force (0), any deadline that yields one sets it.
Done ResultsStore::GiveUpBefore(Deadline until) {
  QSqlDatabase database = Database();
  // Statement_timeout is a PostgreSQL setting; for other databases there is nothing to set, and
  // that counts as success.
  if (!IsPostgres(database)) return {};
  const int after = ServerGivesUpAfterMs(until);
  // Only ever lowered, and not for every tenth of a second a deadline comes nearer: a
  // time-out set before that ends in time is left as it is, and a deadline too near for one
  // leaves the watch to end the question.
  constexpr int kNear = 100;
  if (after == 0 || (gives_up_after_ms_ > 0 && gives_up_after_ms_ <= after + kNear)) return {};
  QSqlQuery set(database);
  // The last argument, false, makes the setting hold for the session and not just for the current
  // transaction.
  if (!set.exec(QString("SELECT set_config('statement_timeout', '%1', false)").arg(after))) {
    return Failed("cannot bound the line's store's statements", set);
  }
  // Noted only after the server took it, so a failed attempt leaves the old number and the next
  // call tries again.
  gives_up_after_ms_ = after;
  return {};
}

// Without queueing this is AddAll with a single run, whose answer has one result per run, so
// front() is there. With queueing, the run and its outbox entry are committed together: neither
// can be kept without the other.
Expected<ResultsStore::Added> ResultsStore::Add(const record::RunRecord& record,
                                                const QString& record_path, ForLine for_line) {
  if (for_line == ForLine::kNo) {
    const auto added = AddAll({{record, record_path}});
    if (!added) return added.error();
    return added->front();
  }
  QSqlDatabase database = Database();
  if (const Done begun = BeginWriting(database, "cannot begin adding to the store"); !begun) {
    return begun.error();
  }
  // The error is passed by value and so is built before the rollback runs; the driver's reason for
  // a failed commit is read before the rollback can replace it.
  const auto rollback = [&database](Error why) -> Expected<Added> {
    database.rollback();
    return why;
  };
  const auto added = Writer().Add(record, record_path);
  if (!added) return rollback(added.error());
  // A run the store did not newly add is not queued. Its entry may have been forwarded and deleted
  // long ago, and the outbox's check for duplicates would then let it in a second time.
  if (*added == Added::kAdded) {
    if (const Done queued = QueueRun(database, record, record_path); !queued) {
      return rollback(queued.error());
    }
  }
  if (!database.commit()) return rollback(Failed("cannot commit the run to the store", database));
  return *added;
}

// All or nothing: if the second of three runs fails, the first is rolled back too and the caller
// gets only the error. On success the results stand in the order of the runs given.
Expected<std::vector<ResultsStore::Added>> ResultsStore::AddAll(const std::vector<RecordAt>& runs) {
  QSqlDatabase database = Database();
  if (const Done begun = BeginWriting(database, "cannot begin adding to the store"); !begun) {
    return begun.error();
  }
  std::vector<Added> added;
  for (const RecordAt& run : runs) {
    const auto one = Writer().Add(run.record, run.path);
    if (!one) {
      database.rollback();
      return one.error();
    }
    added.push_back(*one);
  }
  // With the driver's code: a full disk stops an import, a refused value does not.
  if (const Done committed = Commit(database, "cannot commit the runs to the store"); !committed) {
    return committed.error();
  }
  return added;
}

// Made at the first add and then reused, so a store that is only read never creates one.
RunWriter& ResultsStore::Writer() {
  if (!writer_) writer_ = std::make_unique<RunWriter>(Database());
  return *writer_;
}

// The local handle is needed because the functions take a non-const reference, which the temporary
// from Database() cannot bind to. Where a member has the same name as the function it calls, the
// store:: prefix keeps it from calling itself.
Done ResultsStore::AddRefusal(const Refusal& refusal) {
  QSqlDatabase database = Database();
  return store::AddRefusal(database, refusal);
}

Expected<Archived> ResultsStore::ArchiveBefore(const QDate& before, const QString& folder) {
  QSqlDatabase database = Database();
  return ArchiveRunsBefore(database, before, folder);
}

Expected<Imported> ResultsStore::ImportArchive(const QString& path) {
  QSqlDatabase database = Database();
  return store::ImportArchive(database, path);
}

// Reading takes nothing out: two calls in a row give the same entries until Dequeue or SetAside
// removes one from those still to go.
Expected<std::vector<QueuedEntry>> ResultsStore::Queued(int count) {
  QSqlDatabase database = Database();
  return QueuedEntries(database, count);
}

Expected<std::vector<QueuedEntry>> ResultsStore::QueuedList() {
  QSqlDatabase database = Database();
  return store::QueuedList(database);
}

Done ResultsStore::Dequeue(QueuedKind kind, const QString& id) {
  QSqlDatabase database = Database();
  return store::Dequeue(database, kind, id);
}

Done ResultsStore::NoteFailedTry(QueuedKind kind, const QString& id, const QString& reason) {
  QSqlDatabase database = Database();
  return store::NoteFailedTry(database, kind, id, reason);
}

Done ResultsStore::SetAside(QueuedKind kind, const QString& id, const QString& reason) {
  QSqlDatabase database = Database();
  return store::SetAside(database, kind, id, reason);
}

Expected<OutboxState> ResultsStore::Outbox() {
  QSqlDatabase database = Database();
  return OutboxStateOf(database);
}

Expected<std::vector<RunSummary>> ResultsStore::History(const QString& serial) {
  QSqlDatabase database = Database();
  return HistoryOf(database, serial);
}

Expected<std::vector<SuspectToRetest>> ResultsStore::SuspectsToRetest() {
  QSqlDatabase database = Database();
  return store::SuspectsToRetest(database);
}

Done ResultsStore::MarkJig(const JigMark& mark, ForLine for_line) {
  QSqlDatabase database = Database();
  return AddJigMark(database, mark, for_line);
}

Expected<std::vector<RunSummary>> ResultsStore::Latest(int count) {
  QSqlDatabase database = Database();
  return LatestRuns(database, count);
}

// Both dates are included, so a single day is asked for by giving it twice.
Expected<std::vector<DayYield>> ResultsStore::Yield(const QDate& since, const QDate& until,
                                                    YieldBy by) {
  QSqlDatabase database = Database();
  return YieldOf(database, since, until, by);
}

// There are two layers to check: first the Expected, for a store that failed, then the optional
// inside a good answer.
Expected<std::optional<UnitRow>> ResultsStore::Unit(const QString& serial, record::Side side) {
  QSqlDatabase database = Database();
  return UnitOf(database, serial, side);
}

Expected<std::vector<StationLatest>> ResultsStore::StationsLatest() {
  QSqlDatabase database = Database();
  return StationsLatestOf(database);
}

// Channels that no run marked are missing from the answer, so a caller that shows every channel
// has to fill in the zeros.
Expected<std::vector<ChannelMarginal>> ResultsStore::MarginalPasses(const QDate& since,
                                                                    const QDate& until) {
  QSqlDatabase database = Database();
  return MarginalPassesOf(database, since, until);
}

Expected<std::vector<SettleGroup>> ResultsStore::SettleGroups(const QDate& since,
                                                              const QDate& until,
                                                              std::optional<YieldBy> by) {
  QSqlDatabase database = Database();
  return SettleGroupsOf(database, since, until, by);
}

Expected<std::vector<SettleSeries>> ResultsStore::SeriesInRunOrder(const QDate& since,
                                                                   const QDate& until,
                                                                   bool with_product) {
  QSqlDatabase database = Database();
  return SettleSeriesOf(database, since, until, with_product);
}

// A fault on two channels counts on both: one bridge between channels 2 and 3 adds one to each, so
// the counts can add up to more than the number of faults.
Expected<std::vector<FaultCount>> ResultsStore::FaultPareto(const QDate& since, const QDate& until,
                                                            std::optional<YieldBy> by) {
  QSqlDatabase database = Database();
  return FaultParetoOf(database, since, until, by);
}

// Only the pass right after a FAIL counts: a unit that goes FAIL, PASS, PASS adds one to its
// station, for the first PASS.
Expected<std::vector<StationCount>> ResultsStore::NoFaultFoundRetests(const QDate& since,
                                                                      const QDate& until) {
  QSqlDatabase database = Database();
  return NoFaultFoundRetestsOf(database, since, until);
}

Expected<std::vector<RunSeen>> ResultsStore::LatestFails(int count) {
  QSqlDatabase database = Database();
  return LatestFailsOf(database, count);
}

Expected<std::vector<RunSeen>> ResultsStore::UnitRuns(const QString& serial) {
  QSqlDatabase database = Database();
  return UnitRunsOf(database, serial);
}

Expected<std::vector<WarningInForce>> ResultsStore::WarningsInForce() {
  QSqlDatabase database = Database();
  return WarningsInForceOf(database);
}

Expected<QString> ResultsStore::ChangeStamp() {
  QSqlDatabase database = Database();
  return ChangeStampOf(database);
}

}  // namespace kovit::store
