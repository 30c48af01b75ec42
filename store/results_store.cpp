#include "store/results_store.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <map>

namespace kovit::store {

namespace {

// Each version's statements, applied in order to bring a store from the version before.
// SQL both SQLite and PostgreSQL take as it is.
const std::vector<std::vector<const char*>>& Migrations() {
  static const std::vector<std::vector<const char*>> migrations = {
      // 1: runs, their steps, the measurements per step and input, the faults named.
      {"CREATE TABLE kovit_schema (version INTEGER NOT NULL)",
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
      // 2: where each run's record file is, and the look-ups the window makes on every scan.
      {"ALTER TABLE runs ADD COLUMN record_path TEXT",
       "CREATE INDEX runs_by_alarm_serial ON runs (alarm_serial)",
       "CREATE INDEX runs_by_relay_serial ON runs (relay_serial)",
       "CREATE INDEX runs_by_day ON runs (started_local)", "UPDATE kovit_schema SET version = 2"},
  };
  return migrations;
}

QString Iso(std::chrono::system_clock::time_point at, bool local) {
  const QDateTime utc = QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count(),
      QTimeZone::utc());
  return (local ? utc.toLocalTime() : utc).toString(Qt::ISODateWithMs);
}

QVariant Ms(const std::optional<production::Micros>& time) {
  return time ? QVariant(time->count() / 1000.0) : QVariant();
}

QString Why(const QSqlQuery& query) {
  return query.lastError().text();
}

std::vector<RunSummary> Summaries(QSqlQuery& query) {
  std::vector<RunSummary> runs;
  while (query.next()) {
    runs.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                    query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
                    query.value(6).toString()});
  }
  return runs;
}

constexpr const char* kSummaryColumns =
    "SELECT id, alarm_serial, relay_serial, station, outcome, started_local, record_path "
    "FROM runs ";

}  // namespace

std::unique_ptr<ResultsStore> ResultsStore::Open(const QString& where, QString* problem,
                                                 int up_to) {
  const QString connection = "kovit-store-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
  QSqlDatabase database;
  if (where.startsWith("postgresql://") || where.startsWith("postgres://")) {
    const QUrl address(where);
    if (!address.isValid() || address.path().size() < 2) {
      *problem = "not a postgresql://user@host:port/database address: " + where;
      return nullptr;
    }
    if (!address.password().isEmpty()) {
      *problem =
          "the address holds a password: give it through the server's password file "
          "(~/.pgpass) or PGPASSWORD instead, never on the command line";
      return nullptr;
    }
    database = QSqlDatabase::addDatabase("QPSQL", connection);
    database.setHostName(address.host());
    if (address.port() > 0) database.setPort(address.port());
    database.setDatabaseName(address.path().mid(1));
    database.setUserName(address.userName());
  } else {
    if (where.isEmpty()) {
      *problem = "no store named";
      return nullptr;
    }
    QDir().mkpath(QFileInfo(where).absolutePath());
    database = QSqlDatabase::addDatabase("QSQLITE", connection);
    database.setDatabaseName(where);
  }
  std::unique_ptr<ResultsStore> store(new ResultsStore(connection));
  if (!database.isValid()) {
    *problem =
        "this build has no Qt SQL driver " + database.driverName() + " for the store " + where;
    return nullptr;
  }
  if (!database.open()) {
    *problem = "cannot open the store " + where + ": " + database.lastError().text();
    return nullptr;
  }
  if (database.driverName() == "QSQLITE") {
    QSqlQuery pragma(database);
    pragma.exec("PRAGMA foreign_keys = ON");
  }
  if (!store->Upgrade(up_to, problem)) return nullptr;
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

int ResultsStore::SchemaVersion() {
  QSqlQuery query(Database());
  if (!query.exec("SELECT version FROM kovit_schema") || !query.next()) return 0;
  return query.value(0).toInt();
}

bool ResultsStore::Upgrade(int up_to, QString* problem) {
  QSqlDatabase database = Database();
  const int from = database.tables().contains("kovit_schema") ? SchemaVersion() : 0;
  if (from > kSchemaVersion) {
    *problem = QString("the store has schema version %1, newer than this program's %2")
                   .arg(from)
                   .arg(kSchemaVersion);
    return false;
  }
  for (int version = from + 1; version <= up_to; ++version) {
    database.transaction();
    for (const char* statement : Migrations()[version - 1]) {
      QSqlQuery query(database);
      if (!query.exec(statement)) {
        *problem =
            QString("cannot bring the store to schema version %1: %2").arg(version).arg(Why(query));
        database.rollback();
        return false;
      }
    }
    if (!database.commit()) {
      *problem = "cannot bring the store up to date: " + database.lastError().text();
      return false;
    }
  }
  return true;
}

ResultsStore::Added ResultsStore::Add(const production::RunRecord& record,
                                      const QString& record_path, QString* problem) {
  QSqlDatabase database = Database();
  if (!database.transaction()) {
    *problem = database.lastError().text();
    return Added::kFailed;
  }
  const auto fail = [&](const QSqlQuery& query) {
    *problem = Why(query);
    database.rollback();
    return Added::kFailed;
  };
  const production::RunResult& result = record.result;
  const production::Limits& limits = record.setup.limits;
  QSqlQuery run(database);
  run.prepare(
      "INSERT INTO runs (id, alarm_serial, relay_serial, known_good, station, operator_name, "
      "program_version, patterns, started_utc, started_local, ended_utc, outcome, "
      "first_failing_step, error_where, error_text, error_code, settle_limit_ms, confirm_reads, "
      "step_limit_ms, reply_timeout_ms, resolution_ms, record_path) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
      "ON CONFLICT (id) DO NOTHING");
  for (const QVariant& value :
       {QVariant(record.id),
        QVariant(QString::fromStdString(record.alarm_serial)),
        QVariant(QString::fromStdString(record.relay_serial)),
        QVariant(production::Name(record.known_good)),
        QVariant(QString::fromStdString(record.station)),
        QVariant(QString::fromStdString(record.operator_name)),
        QVariant(QString::fromStdString(record.program_version)),
        QVariant(production::Name(record.setup.patterns)),
        QVariant(Iso(result.started, false)),
        QVariant(Iso(result.started, true)),
        QVariant(Iso(result.ended, false)),
        QVariant(production::Name(result.outcome)),
        result.first_failing_step ? QVariant(result.first_failing_step) : QVariant(),
        result.error ? QVariant(QString::fromStdString(result.error->where)) : QVariant(),
        result.error ? QVariant(QString::fromStdString(result.error->text)) : QVariant(),
        result.error ? QVariant(result.error->code) : QVariant(),
        QVariant(static_cast<int>(limits.settle.count())),
        QVariant(limits.confirm_reads),
        QVariant(static_cast<int>(limits.step.count())),
        QVariant(static_cast<int>(limits.reply.count())),
        QVariant(result.resolution.count() / 1000.0),
        QVariant(record_path)}) {
    run.addBindValue(value);
  }
  if (!run.exec()) return fail(run);
  if (run.numRowsAffected() == 0) {
    database.rollback();
    return Added::kAlreadyThere;
  }

  QSqlQuery step(database);
  step.prepare(
      "INSERT INTO steps (run_id, step_index, relays, expected, read_inputs, polls, replies, "
      "confirmed, settle_ms, duration_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  QSqlQuery measurement(database);
  measurement.prepare(
      "INSERT INTO measurements (run_id, step_index, input, expected, read_level, settle_ms, "
      "chatter, result) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  for (const production::StepResult& s : result.steps) {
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
    if (!step.exec()) return fail(step);
    for (int c = 0; c < protocol::kChannels; ++c) {
      const production::ChannelMeasurement& m = s.channels[c];
      measurement.addBindValue(record.id);
      measurement.addBindValue(s.index);
      measurement.addBindValue(c + 1);
      measurement.addBindValue(m.expected ? 1 : 0);
      measurement.addBindValue(m.read ? 1 : 0);
      measurement.addBindValue(Ms(m.settle));
      measurement.addBindValue(m.chatter);
      measurement.addBindValue(production::Name(production::Verdict(s, c, limits)));
      if (!measurement.exec()) return fail(measurement);
    }
  }
  QSqlQuery fault(database);
  fault.prepare(
      "INSERT INTO faults (run_id, ordinal, kind, channel, other, first_step, text) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)");
  int ordinal = 0;
  for (const production::Fault& f : result.faults) {
    fault.addBindValue(record.id);
    fault.addBindValue(++ordinal);
    fault.addBindValue(production::Name(f.kind));
    fault.addBindValue(f.channel);
    fault.addBindValue(f.other);
    fault.addBindValue(f.first_step);
    fault.addBindValue(QString::fromStdString(f.text));
    if (!fault.exec()) return fail(fault);
  }
  if (!database.commit()) {
    *problem = database.lastError().text();
    database.rollback();
    return Added::kFailed;
  }
  return Added::kAdded;
}

std::vector<RunSummary> ResultsStore::History(const QString& serial) {
  QSqlQuery query(Database());
  query.prepare(QString(kSummaryColumns) +
                "WHERE alarm_serial = ? OR relay_serial = ? ORDER BY started_utc DESC");
  query.addBindValue(serial);
  query.addBindValue(serial);
  query.exec();
  return Summaries(query);
}

std::vector<RunSummary> ResultsStore::Latest(int count) {
  QSqlQuery query(Database());
  query.prepare(QString(kSummaryColumns) + "ORDER BY started_utc DESC LIMIT ?");
  query.addBindValue(count);
  query.exec();
  return Summaries(query);
}

std::vector<DayYield> ResultsStore::Yield(const QDate& since, const QDate& until) {
  QSqlQuery query(Database());
  query.prepare(
      "SELECT substr(started_local, 1, 10) AS day, outcome, COUNT(*) FROM runs "
      "WHERE substr(started_local, 1, 10) BETWEEN ? AND ? GROUP BY day, outcome ORDER BY day");
  query.addBindValue(since.toString(Qt::ISODate));
  query.addBindValue(until.toString(Qt::ISODate));
  query.exec();
  std::map<QString, DayYield> days;
  while (query.next()) {
    DayYield& day = days[query.value(0).toString()];
    day.day = query.value(0).toString();
    const QString outcome = query.value(1).toString();
    const int count = query.value(2).toInt();
    if (outcome == "PASS") day.passes += count;
    if (outcome == "FAIL") day.fails += count;
    if (outcome == "ERROR") day.errors += count;
    if (outcome == "ABORTED") day.aborted += count;
  }
  std::vector<DayYield> out;
  for (const auto& [name, day] : days) out.push_back(day);
  return out;
}

std::vector<ChannelFailures> ResultsStore::FailuresPerChannel(const QDate& since,
                                                              const QDate& until) {
  // A bridge or a swap shows on both of its channels.
  QSqlQuery query(Database());
  query.prepare(
      "SELECT channel, kind, COUNT(*) FROM ("
      " SELECT f.channel AS channel, f.kind AS kind FROM faults f JOIN runs r ON r.id = f.run_id"
      " WHERE substr(r.started_local, 1, 10) BETWEEN ? AND ?"
      " UNION ALL"
      " SELECT f.other AS channel, f.kind AS kind FROM faults f JOIN runs r ON r.id = f.run_id"
      " WHERE f.other > 0 AND substr(r.started_local, 1, 10) BETWEEN ? AND ?"
      ") named GROUP BY channel, kind ORDER BY channel, kind");
  for (int i = 0; i < 2; ++i) {
    query.addBindValue(since.toString(Qt::ISODate));
    query.addBindValue(until.toString(Qt::ISODate));
  }
  query.exec();
  std::vector<ChannelFailures> out;
  while (query.next()) {
    out.push_back({query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt()});
  }
  return out;
}

}  // namespace kovit::store
