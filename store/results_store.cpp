#include "store/results_store.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "store/step_columns.h"

namespace kovit::store {

namespace {

using record::RunRecord;

// The schema's versions: each brings a store from the version before, in statements that
// SQLite and PostgreSQL both take as they are, and where rows must be reshaped, in code.
struct Migration {
  std::vector<const char*> before;
  std::function<Done(QSqlDatabase&)> reshape;
  std::vector<const char*> after;
};

Done PackMeasurements(QSqlDatabase& database);

const std::vector<Migration>& Migrations() {
  static const std::vector<Migration> migrations = {
      // 1: runs, their steps, the measurements per step and input, the faults named.
      {{"CREATE TABLE kovit_schema (version INTEGER NOT NULL)",
        "CREATE TABLE runs (id VARCHAR(64) PRIMARY KEY, alarm_serial VARCHAR(64) NOT NULL, "
        "relay_serial VARCHAR(64) NOT NULL, known_good VARCHAR(8) NOT NULL, station TEXT NOT NULL, "
        "operator_name TEXT NOT NULL, program_version TEXT NOT NULL, patterns VARCHAR(8) NOT NULL, "
        "started_utc VARCHAR(40) NOT NULL, started_local VARCHAR(40) NOT NULL, "
        "ended_utc VARCHAR(40) NOT NULL, outcome VARCHAR(8) NOT NULL, first_failing_step INTEGER, "
        "error_where TEXT, error_text TEXT, error_code INTEGER, settle_limit_ms INTEGER NOT NULL, "
        "confirm_reads INTEGER NOT NULL, step_limit_ms INTEGER NOT NULL, "
        "reply_timeout_ms INTEGER NOT NULL, resolution_ms DOUBLE PRECISION NOT NULL)",
        "CREATE TABLE steps (run_id VARCHAR(64) NOT NULL REFERENCES runs (id), "
        "step_index INTEGER NOT NULL, relays INTEGER NOT NULL, expected INTEGER NOT NULL, "
        "read_inputs INTEGER, polls INTEGER NOT NULL, replies INTEGER NOT NULL, "
        "confirmed INTEGER NOT NULL, settle_ms DOUBLE PRECISION, "
        "duration_ms DOUBLE PRECISION NOT NULL, PRIMARY KEY (run_id, step_index))",
        "CREATE TABLE measurements (run_id VARCHAR(64) NOT NULL, step_index INTEGER NOT NULL, "
        "input INTEGER NOT NULL, expected INTEGER NOT NULL, read_level INTEGER NOT NULL, "
        "settle_ms DOUBLE PRECISION, chatter INTEGER NOT NULL, result VARCHAR(8) NOT NULL, "
        "PRIMARY KEY (run_id, step_index, input), "
        "FOREIGN KEY (run_id, step_index) REFERENCES steps (run_id, step_index))",
        "CREATE TABLE faults (run_id VARCHAR(64) NOT NULL REFERENCES runs (id), "
        "ordinal INTEGER NOT NULL, kind VARCHAR(16) NOT NULL, channel INTEGER NOT NULL, "
        "other INTEGER NOT NULL, first_step INTEGER NOT NULL, text TEXT NOT NULL, "
        "PRIMARY KEY (run_id, ordinal))",
        "INSERT INTO kovit_schema (version) VALUES (1)"},
       {},
       {}},
      // 2: where each run's record file is, and the look-ups the window makes on every scan.
      {{"ALTER TABLE runs ADD COLUMN record_path TEXT",
        "CREATE INDEX runs_by_alarm_serial ON runs (alarm_serial)",
        "CREATE INDEX runs_by_relay_serial ON runs (relay_serial)",
        "CREATE INDEX runs_by_day ON runs (started_local)", "UPDATE kovit_schema SET version = 2"},
       {},
       {}},
      // 3: the station's local day as a column of its own that an index serves; what a
      // quality engineer traces a unit by; a step's eight measurements in the step's row
      // (a third of the size); the newest runs found by an index.
      {{"ALTER TABLE runs ADD COLUMN started_day VARCHAR(10)",
        "UPDATE runs SET started_day = substr(started_local, 1, 10)",
        "ALTER TABLE runs ADD COLUMN jig TEXT", "ALTER TABLE runs ADD COLUMN lot TEXT",
        "ALTER TABLE runs ADD COLUMN alarm_revision TEXT",
        "ALTER TABLE runs ADD COLUMN relay_revision TEXT",
        "ALTER TABLE runs ADD COLUMN program_commit TEXT",
        "ALTER TABLE runs ADD COLUMN latency_min_ms DOUBLE PRECISION",
        "ALTER TABLE runs ADD COLUMN latency_median_ms DOUBLE PRECISION",
        "ALTER TABLE runs ADD COLUMN latency_max_ms DOUBLE PRECISION",
        "ALTER TABLE runs ADD COLUMN marginal_percent INTEGER",
        "ALTER TABLE runs ADD COLUMN reference INTEGER NOT NULL DEFAULT 0",
        "ALTER TABLE steps ADD COLUMN channel_settle_us TEXT",
        "ALTER TABLE steps ADD COLUMN channel_settled_after_us TEXT",
        "ALTER TABLE steps ADD COLUMN channel_chatter TEXT",
        "ALTER TABLE steps ADD COLUMN channel_results TEXT"},
       PackMeasurements,
       {"DROP TABLE measurements", "DROP INDEX runs_by_day",
        "CREATE TABLE refusals (serial VARCHAR(64) NOT NULL, station TEXT NOT NULL, "
        "operator_name TEXT NOT NULL, at_utc VARCHAR(40) NOT NULL, "
        "failed_attempts INTEGER NOT NULL, reason TEXT NOT NULL)",
        "CREATE INDEX refusals_by_serial ON refusals (serial)",
        "CREATE INDEX runs_by_local_day ON runs (started_day)",
        "CREATE INDEX runs_by_start ON runs (started_utc)", "UPDATE kovit_schema SET version = 3"}},
      // 4: a unit's attempts in order, found by one index each side: the yield asks, for
      // every unit of a month, for its first attempt and its latest.
      {{"CREATE INDEX runs_by_alarm_serial_and_start ON runs (alarm_serial, started_utc)",
        "CREATE INDEX runs_by_relay_serial_and_start ON runs (relay_serial, started_utc)",
        "DROP INDEX runs_by_alarm_serial", "DROP INDEX runs_by_relay_serial",
        "UPDATE kovit_schema SET version = 4"},
       {},
       {}},
  };
  return migrations;
}

Error Failed(const QString& doing, const QSqlQuery& query) {
  return Error{doing + ": " + query.lastError().text()};
}

// Moves each step's eight measurement rows into its own row.
Done PackMeasurements(QSqlDatabase& database) {
  QSqlQuery read(database);
  read.setForwardOnly(true);
  if (!read.exec("SELECT run_id, step_index, input, settle_ms, chatter, result "
                 "FROM measurements ORDER BY run_id, step_index, input")) {
    return Failed("cannot read the measurements", read);
  }
  std::map<std::pair<QString, int>, StepColumns> steps;
  while (read.next()) {
    const int input = read.value(2).toInt();
    if (input < 1 || input > protocol::kChannels) continue;
    record::ChannelMeasurement& m =
        steps[{read.value(0).toString(), read.value(1).toInt()}].channels[input - 1];
    if (!read.value(3).isNull()) {
      m.settle = record::Micros(qRound64(read.value(3).toDouble() * 1000));
    }
    m.chatter = read.value(4).toInt();
    m.verdict = record::Named<record::ChannelVerdict>(read.value(5).toString().toStdString())
                    .value_or(record::ChannelVerdict::kWrong);
  }
  QSqlQuery write(database);
  if (!write.prepare("UPDATE steps SET channel_settle_us = ?, channel_chatter = ?, "
                     "channel_results = ? WHERE run_id = ? AND step_index = ?")) {
    return Failed("cannot move the measurements", write);
  }
  for (const auto& [key, columns] : steps) {
    write.addBindValue(columns.Settles());
    write.addBindValue(columns.Chatters());
    write.addBindValue(columns.Results());
    write.addBindValue(key.first);
    write.addBindValue(key.second);
    if (!write.exec()) return Failed("cannot move the measurements", write);
  }
  return {};
}

QString Iso(std::chrono::system_clock::time_point at, int offset_s) {
  return QDateTime::fromMSecsSinceEpoch(
             std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count(),
             QTimeZone::utc())
      .toOffsetFromUtc(offset_s)
      .toString(Qt::ISODateWithMs);
}

QVariant Ms(const std::optional<record::Micros>& time) {
  return time ? QVariant(time->count() / 1000.0) : QVariant();
}

QVariant Text(const std::string& text) {
  return QString::fromStdString(text);
}

bool IsPostgres(const QSqlDatabase& database) {
  return database.driverName() == "QPSQL";
}

Expected<std::vector<RunSummary>> Summaries(QSqlQuery& query) {
  if (!query.exec()) return Failed("cannot read the runs", query);
  std::vector<RunSummary> runs;
  while (query.next()) {
    RunSummary run{query.value(0).toString(), query.value(1).toString(),
                   query.value(2).toString(), query.value(3).toString(),
                   query.value(4).toString(), query.value(5).toString(),
                   query.value(6).toString(), {}};
    run.facts.known_good = record::Named<record::KnownGood>(query.value(7).toString().toStdString())
                               .value_or(record::KnownGood::kNone);
    run.facts.reference = query.value(8).toInt() != 0;
    run.facts.outcome =
        record::Named<record::Outcome>(run.outcome.toStdString()).value_or(record::Outcome::kError);
    std::optional<record::RunError> error;
    if (!query.value(9).isNull())
      error = record::RunError{query.value(9).toString().toStdString(), {}, 0};
    run.facts.wrote_to_ports = record::WroteToPortsBefore(error);
    runs.push_back(run);
  }
  return runs;
}

constexpr const char* kSummaryColumns =
    "SELECT id, alarm_serial, relay_serial, station, outcome, started_local, record_path, "
    "known_good, reference, error_where FROM runs ";

// Any number, the same for every program that upgrades a store: the key of the lock under
// which a PostgreSQL store's schema is made or brought up to date.
constexpr qint64 kSchemaLock = 0x4B4F5649;

}  // namespace

Expected<std::unique_ptr<ResultsStore>> ResultsStore::Open(const QString& where, Mode mode,
                                                           int up_to) {
  const QString connection = "kovit-store-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
  // The store owns the connection from here, and outlives every handle on it in this call.
  std::unique_ptr<ResultsStore> store(new ResultsStore(connection, where));
  QSqlDatabase database;
  if (where.startsWith("postgresql://") || where.startsWith("postgres://")) {
    const QUrl address(where);
    if (!address.isValid() || address.path().size() < 2) {
      return Error{"not a postgresql://user@host:port/database address: " + where};
    }
    if (!address.password().isEmpty()) {
      return Error{
          "the address holds a password: give it through the server's password file "
          "(~/.pgpass) or PGPASSWORD instead, never on the command line"};
    }
    database = QSqlDatabase::addDatabase("QPSQL", connection);
    database.setHostName(address.host());
    if (address.port() > 0) database.setPort(address.port());
    database.setDatabaseName(address.path().mid(1));
    database.setUserName(address.userName());
  } else {
    if (where.isEmpty()) return Error{"no store named"};
    const QFileInfo file(where);
    if (mode == Mode::kExisting && !file.isFile()) {
      return Error{"there is no store " + QDir::toNativeSeparators(where)};
    }
    if (mode == Mode::kCreate && !QDir().mkpath(file.absolutePath())) {
      return Error{"cannot make the store's folder " +
                   QDir::toNativeSeparators(file.absolutePath())};
    }
    database = QSqlDatabase::addDatabase("QSQLITE", connection);
    database.setDatabaseName(where);
  }
  if (!database.isValid()) {
    return Error{"this build has no Qt SQL driver " + database.driverName() + " for the store " +
                 where};
  }
  if (!database.open()) {
    return Error{"cannot open the store " + where + ": " + database.lastError().text()};
  }
  if (!IsPostgres(database)) {
    QSqlQuery pragma(database);
    if (!pragma.exec("PRAGMA foreign_keys = ON")) {
      return Failed("cannot open the store " + where, pragma);
    }
  }
  if (mode == Mode::kExisting) {
    const auto version = store->SchemaVersion();
    if (!version) return version.error();
    if (*version == 0) return Error{where + " is no results store"};
  }
  if (const Done upgraded = store->Upgrade(up_to); !upgraded) return upgraded.error();
  return store;
}

ResultsStore::~ResultsStore() {
  {
    QSqlDatabase database = Database();
    database.close();
  }
  QSqlDatabase::removeDatabase(connection_);
}

QSqlDatabase ResultsStore::Database() const {
  return QSqlDatabase::database(connection_, false);
}

Expected<int> ResultsStore::SchemaVersion() {
  QSqlDatabase database = Database();
  QSqlQuery query(database);
  // A store that has no version table yet has no schema: version 0.
  if (!database.tables().contains("kovit_schema")) {
    if (database.lastError().isValid()) {
      return Error{"cannot read the store " + where_ + ": " + database.lastError().text()};
    }
    // SQLite lists no tables of a file that is not a database: ask it once to be sure.
    if (!IsPostgres(database) && !query.exec("SELECT 1 FROM sqlite_master LIMIT 1")) {
      return Failed("cannot read the store " + where_, query);
    }
    return 0;
  }
  if (!query.exec("SELECT version FROM kovit_schema")) {
    return Failed("cannot read the store's schema version", query);
  }
  return query.next() ? query.value(0).toInt() : 0;
}

bool ResultsStore::Reachable() {
  QSqlQuery query(Database());
  return query.exec("SELECT 1");
}

Done ResultsStore::Upgrade(int up_to) {
  QSqlDatabase database = Database();
  const auto seen = SchemaVersion();
  if (!seen) return seen.error();
  if (*seen > kSchemaVersion) {
    return Error{QString("the store has schema version %1, newer than this program's %2")
                     .arg(*seen)
                     .arg(kSchemaVersion)};
  }
  if (*seen >= up_to) return {};
  // Every program that meets an old or new store at once waits for the first to bring it
  // up to date, then finds it done.
  QSqlQuery lock(database);
  const bool locked =
      IsPostgres(database)
          ? lock.exec("BEGIN") &&
                lock.exec(QString("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLock))
          : lock.exec("BEGIN IMMEDIATE");
  if (!locked) return Failed("cannot bring the store up to date", lock);
  const auto rollback = [&](Error why) -> Done {
    QSqlQuery(database).exec("ROLLBACK");
    return why;
  };
  const auto from = SchemaVersion();
  if (!from) return rollback(from.error());
  for (int version = *from + 1; version <= up_to; ++version) {
    const Migration& migration = Migrations()[version - 1];
    const auto run = [&](const std::vector<const char*>& statements) -> Done {
      for (const char* statement : statements) {
        QSqlQuery query(database);
        if (!query.exec(statement)) {
          return Failed(QString("cannot bring the store to schema version %1").arg(version), query);
        }
      }
      return {};
    };
    if (const Done done = run(migration.before); !done) return rollback(done.error());
    if (migration.reshape) {
      if (const Done done = migration.reshape(database); !done) return rollback(done.error());
    }
    if (const Done done = run(migration.after); !done) return rollback(done.error());
  }
  QSqlQuery commit(database);
  if (!commit.exec("COMMIT")) return rollback(Failed("cannot bring the store up to date", commit));
  return {};
}

Expected<ResultsStore::Added> ResultsStore::Add(const RunRecord& record,
                                                const QString& record_path) {
  const auto added = AddAll({{record, record_path}});
  if (!added) return added.error();
  return added->front();
}

Expected<std::vector<ResultsStore::Added>> ResultsStore::AddAll(const std::vector<RecordAt>& runs) {
  QSqlDatabase database = Database();
  if (!database.transaction()) {
    return Error{"cannot begin adding to the store: " + database.lastError().text()};
  }
  std::vector<Added> added;
  for (const RecordAt& run : runs) {
    const auto one = AddOne(run.record, run.path);
    if (!one) {
      database.rollback();
      return one.error();
    }
    added.push_back(*one);
  }
  if (!database.commit()) {
    const Error why{"cannot commit the runs to the store: " + database.lastError().text()};
    database.rollback();
    return why;
  }
  return added;
}

Expected<ResultsStore::Added> ResultsStore::AddOne(const RunRecord& record,
                                                   const QString& record_path) {
  QSqlDatabase database = Database();
  const record::RunResult& result = record.result;
  const record::Limits& limits = record.setup.limits;
  const QString started_local = Iso(result.started, result.utc_offset_s);
  QSqlQuery run(database);
  const bool prepared = run.prepare(
      "INSERT INTO runs (id, alarm_serial, relay_serial, known_good, station, operator_name, "
      "program_version, patterns, started_utc, started_local, ended_utc, outcome, "
      "first_failing_step, error_where, error_text, error_code, settle_limit_ms, confirm_reads, "
      "step_limit_ms, reply_timeout_ms, resolution_ms, record_path, started_day, jig, lot, "
      "alarm_revision, relay_revision, program_commit, latency_min_ms, latency_median_ms, "
      "latency_max_ms, marginal_percent, reference) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?, ?, ?, ?) "
      "ON CONFLICT (id) DO NOTHING");
  if (!prepared) return Failed("cannot add run " + record.id, run);
  for (const QVariant& value : {
           QVariant(record.id),
           Text(record.alarm_serial),
           Text(record.relay_serial),
           QVariant(record::Name(record.known_good)),
           Text(record.station),
           Text(record.operator_name),
           Text(record.program.version),
           QVariant(record::Name(record.setup.patterns)),
           QVariant(Iso(result.started, 0)),
           QVariant(started_local),
           QVariant(Iso(result.ended, 0)),
           QVariant(record::Name(result.outcome)),
           result.first_failing_step ? QVariant(result.first_failing_step) : QVariant(),
           result.error ? Text(result.error->where) : QVariant(),
           result.error ? Text(result.error->text) : QVariant(),
           result.error ? QVariant(result.error->code) : QVariant(),
           QVariant(static_cast<int>(limits.settle.count())),
           QVariant(limits.confirm_reads),
           QVariant(static_cast<int>(limits.step.count())),
           QVariant(static_cast<int>(limits.reply.count())),
           QVariant(result.resolution.count() / 1000.0),
           QVariant(record_path),
           QVariant(started_local.left(10)),
           Text(record.jig),
           Text(record.lot),
           Text(record.alarm_revision),
           Text(record.relay_revision),
           Text(record.program.commit),
           Ms(result.latency.min),
           Ms(result.latency.median),
           Ms(result.latency.max),
           QVariant(limits.marginal_percent),
           QVariant(record.reference ? 1 : 0),
       }) {
    run.addBindValue(value);
  }
  if (!run.exec()) return Failed("cannot add run " + record.id, run);
  if (run.numRowsAffected() == 0) return Added::kAlreadyThere;

  QSqlQuery step(database);
  const bool step_prepared = step.prepare(
      "INSERT INTO steps (run_id, step_index, relays, expected, read_inputs, polls, replies, "
      "confirmed, settle_ms, duration_ms, channel_settle_us, channel_settled_after_us, "
      "channel_chatter, channel_results) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!step_prepared) return Failed("cannot add the steps of run " + record.id, step);
  for (const record::StepResult& s : result.steps) {
    const StepColumns columns{s.channels};
    step.addBindValue(record.id);
    step.addBindValue(s.index);
    step.addBindValue(int{s.relays});
    step.addBindValue(int{s.expected});
    step.addBindValue(s.read ? QVariant(int{*s.read}) : QVariant());
    step.addBindValue(s.polls);
    step.addBindValue(s.replies);
    step.addBindValue(s.confirmed ? 1 : 0);
    step.addBindValue(Ms(s.settle));
    step.addBindValue(s.duration.count() / 1000.0);
    step.addBindValue(columns.Settles());
    step.addBindValue(columns.SettledAfter());
    step.addBindValue(columns.Chatters());
    step.addBindValue(columns.Results());
    if (!step.exec()) return Failed("cannot add the steps of run " + record.id, step);
  }
  QSqlQuery fault(database);
  if (!fault.prepare("INSERT INTO faults (run_id, ordinal, kind, channel, other, first_step, text) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)")) {
    return Failed("cannot add the faults of run " + record.id, fault);
  }
  int ordinal = 0;
  for (const record::Fault& f : result.faults) {
    fault.addBindValue(record.id);
    fault.addBindValue(++ordinal);
    fault.addBindValue(record::Name(f.kind));
    fault.addBindValue(f.channel);
    fault.addBindValue(f.other);
    fault.addBindValue(f.first_step);
    fault.addBindValue(QString::fromStdString(f.text));
    if (!fault.exec()) return Failed("cannot add the faults of run " + record.id, fault);
  }
  return Added::kAdded;
}

Done ResultsStore::AddRefusal(const Refusal& refusal) {
  QSqlQuery insert(Database());
  if (!insert.prepare("INSERT INTO refusals (serial, station, operator_name, at_utc, "
                      "failed_attempts, reason) VALUES (?, ?, ?, ?, ?, ?)")) {
    return Failed("cannot keep the refusal of " + refusal.serial, insert);
  }
  for (const QVariant& value :
       {QVariant(refusal.serial), QVariant(refusal.station), QVariant(refusal.operator_name),
        QVariant(refusal.at.toUTC().toString(Qt::ISODateWithMs)), QVariant(refusal.failed_attempts),
        QVariant(refusal.reason)}) {
    insert.addBindValue(value);
  }
  if (!insert.exec()) return Failed("cannot keep the refusal of " + refusal.serial, insert);
  return {};
}

Expected<std::vector<RunSummary>> ResultsStore::History(const QString& serial) {
  QSqlQuery query(Database());
  if (!query.prepare(QString(kSummaryColumns) +
                     "WHERE alarm_serial = ? OR relay_serial = ? ORDER BY started_utc DESC")) {
    return Failed("cannot read the runs", query);
  }
  query.addBindValue(serial);
  query.addBindValue(serial);
  return Summaries(query);
}

Expected<std::vector<RunSummary>> ResultsStore::Latest(int count) {
  QSqlQuery query(Database());
  if (!query.prepare(QString(kSummaryColumns) + "ORDER BY started_utc DESC LIMIT ?")) {
    return Failed("cannot read the runs", query);
  }
  query.addBindValue(count);
  return Summaries(query);
}

Expected<std::vector<DayYield>> ResultsStore::Yield(const QDate& since, const QDate& until) {
  const QString first = since.toString(Qt::ISODate);
  const QString last = until.toString(Qt::ISODate);
  std::map<std::pair<QString, QString>, DayYield> days;
  const auto day = [&days](const QString& date, const QString& station) -> DayYield& {
    DayYield& d = days[{date, station}];
    d.day = date;
    d.station = station;
    return d;
  };

  QSqlQuery runs(Database());
  if (!runs.prepare("SELECT started_day, station, outcome, COUNT(*) FROM runs "
                    "WHERE reference = 0 AND started_day BETWEEN ? AND ? "
                    "GROUP BY started_day, station, outcome")) {
    return Failed("cannot read the yield", runs);
  }
  runs.addBindValue(first);
  runs.addBindValue(last);
  if (!runs.exec()) return Failed("cannot read the yield", runs);
  while (runs.next()) {
    DayYield& d = day(runs.value(0).toString(), runs.value(1).toString());
    const int count = runs.value(3).toInt();
    switch (record::Named<record::Outcome>(runs.value(2).toString().toStdString())
                .value_or(record::Outcome::kError)) {
      case record::Outcome::kPass:
        d.passes += count;
        break;
      case record::Outcome::kFail:
        d.fails += count;
        break;
      case record::Outcome::kError:
        d.errors += count;
        break;
      case record::Outcome::kAborted:
        d.aborted += count;
        break;
    }
  }

  // Each unit first tested in those days, on the day and at the station of that first
  // attempt, and whether its latest attempt, whenever it was, passed. An attempt is a run
  // that tested the unit (not one where it sat on the jig as the known-good side, nor a
  // reference run) and that came to a verdict; two attempts at the same instant are told
  // apart by their ids. Per run of the days, one look into a unit's attempts in order for
  // an earlier one, and one for its latest.
  const auto side = [](const char* serial, const char* known_good) {
    const QString eligible =
        QString("%2.known_good <> '%1' AND %2.reference = 0 AND %2.outcome <> 'ABORTED'")
            .arg(known_good);
    return QString(
               " SELECT r.started_day, r.station, r.outcome,"
               "  (SELECT l.outcome FROM runs l WHERE l.%1 = r.%1 AND %3"
               "   ORDER BY l.started_utc DESC, l.id DESC LIMIT 1) AS latest"
               " FROM runs r WHERE r.started_day BETWEEN ? AND ? AND %2"
               "  AND NOT EXISTS (SELECT 1 FROM runs p WHERE p.%1 = r.%1 AND %4"
               "   AND (p.started_utc < r.started_utc"
               "    OR (p.started_utc = r.started_utc AND p.id < r.id)))")
        .arg(serial, eligible.arg("r"), eligible.arg("l"), eligible.arg("p"));
  };
  QSqlQuery units(Database());
  const bool prepared = units.prepare(
      "SELECT started_day, station, COUNT(*),"
      " SUM(CASE WHEN outcome = 'PASS' THEN 1 ELSE 0 END),"
      " SUM(CASE WHEN latest = 'PASS' THEN 1 ELSE 0 END)"
      " FROM (" +
      side("alarm_serial", "alarm") + " UNION ALL" + side("relay_serial", "relay") +
      ") firsts GROUP BY started_day, station");
  if (!prepared) return Failed("cannot read the yield", units);
  for (int i = 0; i < 2; ++i) {
    units.addBindValue(first);
    units.addBindValue(last);
  }
  if (!units.exec()) return Failed("cannot read the yield", units);
  while (units.next()) {
    DayYield& d = day(units.value(0).toString(), units.value(1).toString());
    d.units = units.value(2).toInt();
    d.first_pass = units.value(3).toInt();
    d.final_pass = units.value(4).toInt();
  }
  std::vector<DayYield> out;
  for (const auto& [key, d] : days) out.push_back(d);
  return out;
}

Expected<std::vector<ChannelFailures>> ResultsStore::FailuresPerChannel(const QDate& since,
                                                                        const QDate& until) {
  // A bridge or a swap shows on both of its channels.
  QSqlQuery query(Database());
  const bool prepared = query.prepare(
      "SELECT channel, kind, COUNT(*) FROM ("
      " SELECT f.channel AS channel, f.kind AS kind FROM faults f JOIN runs r ON r.id = f.run_id"
      " WHERE r.reference = 0 AND r.started_day BETWEEN ? AND ?"
      " UNION ALL"
      " SELECT f.other AS channel, f.kind AS kind FROM faults f JOIN runs r ON r.id = f.run_id"
      " WHERE f.other > 0 AND r.reference = 0 AND r.started_day BETWEEN ? AND ?"
      ") named GROUP BY channel, kind ORDER BY channel, kind");
  if (!prepared) return Failed("cannot read the faults per channel", query);
  for (int i = 0; i < 2; ++i) {
    query.addBindValue(since.toString(Qt::ISODate));
    query.addBindValue(until.toString(Qt::ISODate));
  }
  if (!query.exec()) return Failed("cannot read the faults per channel", query);
  std::vector<ChannelFailures> out;
  while (query.next()) {
    out.push_back({query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt()});
  }
  // A channel's marginal passes, once a run: its relay or the jig wearing.
  QSqlQuery marked(Database());
  if (!marked.prepare("SELECT s.run_id, s.channel_results FROM steps s JOIN runs r ON r.id = "
                      "s.run_id WHERE r.reference = 0 AND r.started_day BETWEEN ? AND ? "
                      "AND s.channel_results LIKE '%marginal%'")) {
    return Failed("cannot read the marginal channels", marked);
  }
  marked.addBindValue(since.toString(Qt::ISODate));
  marked.addBindValue(until.toString(Qt::ISODate));
  if (!marked.exec()) return Failed("cannot read the marginal channels", marked);
  std::map<int, std::set<QString>> runs_marked;  // by channel
  while (marked.next()) {
    const QStringList results = marked.value(1).toString().split(',');
    for (int c = 0; c < results.size(); ++c) {
      if (results[c] == record::Name(record::ChannelVerdict::kMarginal)) {
        runs_marked[c + 1].insert(marked.value(0).toString());
      }
    }
  }
  for (const auto& [channel, runs] : runs_marked) {
    out.push_back(
        {channel, record::Name(record::ChannelVerdict::kMarginal), static_cast<int>(runs.size())});
  }
  std::sort(out.begin(), out.end(), [](const ChannelFailures& a, const ChannelFailures& b) {
    return std::tie(a.channel, a.kind) < std::tie(b.channel, b.kind);
  });
  return out;
}

std::optional<record::Side> SideOf(const RunSummary& run, const QString& serial) {
  if (run.alarm_serial == serial) return record::Side::kAlarm;
  if (run.relay_serial == serial) return record::Side::kRelay;
  return std::nullopt;
}

}  // namespace kovit::store
