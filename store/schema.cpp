#include "store/schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <functional>
#include <vector>

#include "store/channel_settles.h"
#include "store/reshapes.h"
#include "store/sql.h"
#include "store/units.h"

namespace kovit::store {

namespace {

// One upgrade: it brings a store from the version before to `version`, in statements that
// SQLite and PostgreSQL both take as they are, and where rows must be reshaped, in code
// between them. The version itself is set after it, by the upgrade's runner.
struct Migration {
  int version;
  std::vector<const char*> before;
  std::function<Done(QSqlDatabase&)> reshape;
  std::vector<const char*> after;
};

// Every upgrade in the order it landed; a new one goes at the end, with the next number,
// and kLatestSchema follows it.
const std::vector<Migration>& Migrations() {
  static const std::vector<Migration> migrations = {
      // Runs, their steps, the measurements per step and input, the faults named.
      {1,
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
        "INSERT INTO kovit_schema (version) VALUES (0)"},
       {},
       {}},
      // Where each run's record file is, and the look-ups the window makes on every scan.
      {2,
       {"ALTER TABLE runs ADD COLUMN record_path TEXT",
        "CREATE INDEX runs_by_alarm_serial ON runs (alarm_serial)",
        "CREATE INDEX runs_by_relay_serial ON runs (relay_serial)",
        "CREATE INDEX runs_by_day ON runs (started_local)"},
       {},
       {}},
      // The station's local day as a column of its own that an index serves; what a quality
      // engineer traces a unit by; a step's eight measurements in the step's row (a third of
      // the size); the newest runs found by an index.
      {3,
       {"ALTER TABLE runs ADD COLUMN started_day VARCHAR(10)",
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
        "CREATE INDEX runs_by_start ON runs (started_utc)"}},
      // A unit's runs in order, found by one index each side.
      {4,
       {"CREATE INDEX runs_by_alarm_serial_and_start ON runs (alarm_serial, started_utc)",
        "CREATE INDEX runs_by_relay_serial_and_start ON runs (relay_serial, started_utc)",
        "DROP INDEX runs_by_alarm_serial", "DROP INDEX runs_by_relay_serial"},
       {},
       {}},
      // Whether a run wrote to its ports and what its steps measured under an ERROR; what the
      // unit's page printed above it; and whether the run was an attempt at each of its units,
      // worked out once by record::IsAttempt as it goes in, so that no query defines an
      // attempt again. The yield asks, for the units first attempted in a month, for each
      // one's first attempt and its latest, and counts the days' attempts: indexes over the
      // attempts alone that hold all it reads, and one over the days that does.
      {5,
       {"ALTER TABLE runs ADD COLUMN wrote_to_ports INTEGER NOT NULL DEFAULT 0",
        "ALTER TABLE runs ADD COLUMN measured_outcome VARCHAR(8)",
        "ALTER TABLE runs ADD COLUMN company TEXT", "ALTER TABLE runs ADD COLUMN part_number TEXT",
        "ALTER TABLE runs ADD COLUMN alarm_attempt INTEGER NOT NULL DEFAULT 0",
        "ALTER TABLE runs ADD COLUMN relay_attempt INTEGER NOT NULL DEFAULT 0"},
       FillAttempts,
       {"CREATE INDEX alarm_attempts_in_order ON runs (alarm_serial, started_utc, id, outcome) "
        "WHERE alarm_attempt = 1",
        "CREATE INDEX relay_attempts_in_order ON runs (relay_serial, started_utc, id, outcome) "
        "WHERE relay_attempt = 1",
        "CREATE INDEX alarm_attempts_by_day ON runs "
        "(started_day, alarm_serial, station, outcome, started_utc, id) WHERE alarm_attempt = 1",
        "CREATE INDEX relay_attempts_by_day ON runs "
        "(started_day, relay_serial, station, outcome, started_utc, id) WHERE relay_attempt = 1",
        "DROP INDEX runs_by_local_day",
        "CREATE INDEX runs_by_local_day ON runs "
        "(started_day, station, outcome, alarm_attempt, relay_attempt, reference)"}},
      // A row per unit, kept as each attempt at it goes in, whatever order they arrive in:
      // its first, second and latest attempt and how many it had, so that the yield reads a
      // month's units by an index instead of searching every unit's runs; filled here from the
      // runs there are. Each station's latest run, found by an index.
      {6,
       {"CREATE TABLE units (serial VARCHAR(64) NOT NULL, side VARCHAR(8) NOT NULL, "
        "first_started_utc VARCHAR(40), first_run_id VARCHAR(64), first_station TEXT, "
        "first_jig TEXT, first_lot TEXT, first_revision TEXT, first_operator_name TEXT, "
        "first_outcome VARCHAR(8), first_started_day VARCHAR(10), "
        "second_started_utc VARCHAR(40), second_run_id VARCHAR(64), second_station TEXT, "
        "second_jig TEXT, second_lot TEXT, second_revision TEXT, second_operator_name TEXT, "
        "second_outcome VARCHAR(8), second_started_day VARCHAR(10), "
        "latest_started_utc VARCHAR(40), latest_run_id VARCHAR(64), latest_station TEXT, "
        "latest_jig TEXT, latest_lot TEXT, latest_revision TEXT, latest_operator_name TEXT, "
        "latest_outcome VARCHAR(8), latest_started_day VARCHAR(10), "
        "attempts INTEGER NOT NULL, fail_attempts INTEGER NOT NULL, "
        "error_attempts INTEGER NOT NULL, PRIMARY KEY (serial, side))"},
       FillUnitsFromRuns,
       {"CREATE INDEX units_by_first_day ON units (first_started_day, first_station, "
        "first_outcome, second_outcome, latest_outcome, attempts, error_attempts)",
        "CREATE INDEX runs_by_station_and_start ON runs (station, started_utc, id)"}},
      // The runs moved out to archive files, by id: a station that sends one of them again
      // adds nothing, as if it were still there.
      {7,
       {"CREATE TABLE archived_runs (id VARCHAR(64) PRIMARY KEY, "
        "archive TEXT NOT NULL)"},
       {},
       {}},
      // The runs a station kept that are not yet on the line's store, each with its record
      // whole, so that forwarding does not depend on the records folder staying where it was;
      // and what became of the tries. Empty in the line's store itself.
      {8,
       {"CREATE TABLE outbox (run_id VARCHAR(64) PRIMARY KEY, record_json TEXT NOT NULL, "
        "record_path TEXT, queued_utc VARCHAR(40) NOT NULL, "
        "attempts INTEGER NOT NULL DEFAULT 0, last_try_utc VARCHAR(40), last_reason TEXT, "
        "set_aside INTEGER NOT NULL DEFAULT 0, set_aside_reason TEXT)",
        "CREATE INDEX outbox_in_order ON outbox (set_aside, queued_utc, run_id)"},
       {},
       {}},
      // Each run's channels, a row each: the settle time that capability is worked out from
      // (the slowest earliest bound over the steps that moved the channel), its latest bound,
      // the channel's verdict and whether it was marked marginal, so that plain SQL, the
      // program's report or a quality engineer's own, aggregates them joined to runs alone.
      // Filled here from the steps kept.
      {9,
       {"CREATE TABLE channel_settles (run_id VARCHAR(64) NOT NULL REFERENCES runs (id), "
        "channel INTEGER NOT NULL, earliest_ms DOUBLE PRECISION, latest_ms DOUBLE PRECISION, "
        "verdict VARCHAR(8) NOT NULL, marginal INTEGER NOT NULL, PRIMARY KEY (run_id, channel))"},
       [](QSqlDatabase& database) { return FillChannelSettles(database); },
       {}},
      // The jig's own health, as each station judges it after a run of its known-good module
      // or reference pair: the marks after which a jig's charts start a new baseline (serviced,
      // known-good module replaced), and the warnings given, each kept with the run it came
      // after. A module's and a jig's runs found in run order by index, for the charts'
      // baselines and latest points and their operations; the module's indexes take the place
      // of the ones before that lacked the id.
      {10,
       {"CREATE TABLE jig_marks (jig TEXT NOT NULL, kind VARCHAR(32) NOT NULL, "
        "module VARCHAR(64) NOT NULL, station TEXT NOT NULL, at_utc VARCHAR(40) NOT NULL)",
        "CREATE INDEX jig_marks_in_order ON jig_marks (jig, at_utc)",
        "CREATE TABLE jig_warnings (run_id VARCHAR(64) NOT NULL, channel INTEGER NOT NULL, "
        "jig TEXT NOT NULL, measured VARCHAR(24) NOT NULL, module TEXT NOT NULL, "
        "rule TEXT NOT NULL, centre_ms DOUBLE PRECISION NOT NULL, "
        "sigma_ms DOUBLE PRECISION NOT NULL, median_ms DOUBLE PRECISION NOT NULL, "
        "threshold_ms DOUBLE PRECISION NOT NULL, module_operations BIGINT NOT NULL, "
        "jig_operations BIGINT NOT NULL, PRIMARY KEY (run_id, channel))",
        "DROP INDEX runs_by_alarm_serial_and_start", "DROP INDEX runs_by_relay_serial_and_start",
        "CREATE INDEX runs_by_alarm_serial_in_order ON runs (alarm_serial, started_utc, id)",
        "CREATE INDEX runs_by_relay_serial_in_order ON runs (relay_serial, started_utc, id)",
        "CREATE INDEX runs_by_jig_and_start ON runs (jig, started_utc)"},
       {},
       {}},
      // Each run's channels in its own row as well: the reports over a month (capability, the
      // control charts, the marginal passes) read a row a run, not eight.
      {11,
       {"ALTER TABLE runs ADD COLUMN channel_earliest_us TEXT",
        "ALTER TABLE runs ADD COLUMN channel_latest_us TEXT",
        "ALTER TABLE runs ADD COLUMN marginal_channels INTEGER NOT NULL DEFAULT 0"},
       [](QSqlDatabase& database) { return FillRunChannelBounds(database); },
       {}},
      // The channels report from indexes alone: the runs of a day that did not pass (the only
      // ones with faults), with their ids; those that marked a channel marginal, with the
      // channels; each unit's attempts with their day and station, and the units that ever
      // failed by their latest attempt (the retests that found no fault).
      {12,
       {"CREATE INDEX unpassed_runs_by_day ON runs "
        "(started_day, alarm_attempt, relay_attempt, id) WHERE outcome <> 'PASS'",
        "CREATE INDEX marginal_runs_by_day ON runs "
        "(started_day, alarm_attempt, relay_attempt, marginal_channels) "
        "WHERE marginal_channels <> 0",
        "DROP INDEX alarm_attempts_in_order",
        "CREATE INDEX alarm_attempts_in_order ON runs "
        "(alarm_serial, started_utc, id, outcome, started_day, station) WHERE alarm_attempt = 1",
        "DROP INDEX relay_attempts_in_order",
        "CREATE INDEX relay_attempts_in_order ON runs "
        "(relay_serial, started_utc, id, outcome, started_day, station) WHERE relay_attempt = 1",
        "CREATE INDEX units_failed_by_latest ON units (side, latest_started_utc, serial) "
        "WHERE fail_attempts > 0"},
       {},
       {}},
      // A channel that read wrong gives the runs' own channel columns no settle time: they had
      // kept a stuck input's 0 ms as the fastest relay of the jig. Its row in channel_settles
      // keeps its bounds and its verdict as they were.
      {13,
       {},
       [](QSqlDatabase& database) {
         return FillRunChannelBounds(database, record::ChannelVerdict::kWrong);
       },
       {}},
      // A jig that is failing stops: its holds, each kept with the run that set it; the
      // engineers' releases; the FAILs measured on it that are suspect, not scrap. Rows are
      // added, never changed, so that a station's role may add them and change none. A jig's
      // latest of each found by index, and its latest passing reference run.
      {14,
       {"CREATE TABLE jig_holds (id VARCHAR(64) PRIMARY KEY, jig TEXT NOT NULL, "
        "kind VARCHAR(16) NOT NULL, run_id VARCHAR(64) NOT NULL, channel INTEGER NOT NULL, "
        "measured VARCHAR(24) NOT NULL, module TEXT NOT NULL, fault_kind VARCHAR(16) NOT NULL, "
        "fails INTEGER NOT NULL, station TEXT NOT NULL, at_utc VARCHAR(40) NOT NULL)",
        "CREATE INDEX jig_holds_in_order ON jig_holds (jig, at_utc)",
        "CREATE TABLE jig_releases (id VARCHAR(64) PRIMARY KEY, jig TEXT NOT NULL, "
        "operator_name TEXT NOT NULL, reason TEXT NOT NULL, station TEXT NOT NULL, "
        "at_utc VARCHAR(40) NOT NULL)",
        "CREATE INDEX jig_releases_in_order ON jig_releases (jig, at_utc)",
        "CREATE TABLE suspect_fails (run_id VARCHAR(64) NOT NULL, side VARCHAR(8) NOT NULL, "
        "serial VARCHAR(64) NOT NULL, hold_id VARCHAR(64) NOT NULL, PRIMARY KEY (run_id, side))",
        "CREATE INDEX suspect_fails_by_unit ON suspect_fails (serial, side)",
        "CREATE INDEX reference_passes_by_jig ON runs (jig, started_utc) "
        "WHERE reference = 1 AND outcome = 'PASS'"},
       {},
       {}},
      // A channel that chattered past the settle limit gives the runs' own channel columns no
      // settle time either: they had kept its last bounce, up to the step's limit, as one (a
      // chattering unit marked its jig "act").
      {15,
       {},
       [](QSqlDatabase& database) {
         return FillRunChannelBounds(database, record::ChannelVerdict::kChattering);
       },
       {}},
      // The line's store knows the jigs as the stations do: the outbox queues, beside the runs,
      // the jig's marks, warnings, holds, releases and suspect FAILs, each by its kind and an
      // id of its own, in one order for all of them (the runs queued before keep theirs); and
      // a mark gets the id it is forwarded by, so that it goes in once.
      {16,
       {"ALTER TABLE outbox RENAME TO outbox_of_runs", "DROP INDEX outbox_in_order",
        "CREATE TABLE outbox (seq BIGINT NOT NULL PRIMARY KEY, kind VARCHAR(16) NOT NULL, "
        "item_id VARCHAR(160) NOT NULL, body TEXT NOT NULL, record_path TEXT, "
        "queued_utc VARCHAR(40) NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, "
        "last_try_utc VARCHAR(40), last_reason TEXT, set_aside INTEGER NOT NULL DEFAULT 0, "
        "set_aside_reason TEXT, UNIQUE (kind, item_id))",
        "INSERT INTO outbox (seq, kind, item_id, body, record_path, queued_utc, attempts, "
        "last_try_utc, last_reason, set_aside, set_aside_reason) "
        "SELECT ROW_NUMBER() OVER (ORDER BY queued_utc, run_id), 'run', run_id, record_json, "
        "record_path, queued_utc, attempts, last_try_utc, last_reason, set_aside, "
        "set_aside_reason FROM outbox_of_runs",
        "DROP TABLE outbox_of_runs", "CREATE INDEX outbox_in_order ON outbox (set_aside, seq)",
        "ALTER TABLE jig_marks ADD COLUMN id VARCHAR(64) NOT NULL DEFAULT ''"},
       GiveJigMarksIds,
       {"CREATE UNIQUE INDEX jig_marks_by_id ON jig_marks (id)"}},
  };
  return migrations;
}

// Any number, the same for every program that upgrades a store: the key of the lock under
// which a PostgreSQL store's schema is made or brought up to date.
constexpr qint64 kSchemaLock = 0x4B4F5649;

Done Run(QSqlDatabase& database, const Migration& migration) {
  const QString doing =
      QString("cannot bring the store to schema version %1").arg(migration.version);
  const auto statements = [&](const std::vector<const char*>& list) -> Done {
    for (const char* statement : list) {
      QSqlQuery query(database);
      if (!query.exec(statement)) return Failed(doing, query);
    }
    return {};
  };
  if (const Done done = statements(migration.before); !done) return done;
  if (migration.reshape) {
    if (const Done done = migration.reshape(database); !done) return done;
  }
  if (const Done done = statements(migration.after); !done) return done;
  QSqlQuery version(database);
  if (!version.prepare("UPDATE kovit_schema SET version = ?")) return Failed(doing, version);
  version.addBindValue(migration.version);
  if (!version.exec()) return Failed(doing, version);
  return {};
}

// On a shared PostgreSQL database, the tables that say what the store is (its version, the
// runs archived out of it) are written by their owner alone: a grant a station's role took on
// them by default, as every table its owner makes gets, is taken back as they are made. Role
// and table names come from the server's own catalogue, quoted by it.
Done KeepBookkeepingToTheOwner(QSqlDatabase& database) {
  QSqlQuery revoke(database);
  if (!revoke.exec("DO $$ DECLARE g record; BEGIN "
                   "FOR g IN SELECT DISTINCT grantee, table_name "
                   "FROM information_schema.role_table_grants "
                   "WHERE table_schema = current_schema() "
                   "AND table_name IN ('kovit_schema', 'archived_runs') "
                   "AND privilege_type IN ('INSERT', 'UPDATE', 'DELETE', 'TRUNCATE') "
                   "AND grantee NOT IN (current_user, 'PUBLIC') LOOP "
                   "EXECUTE format('REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON %I FROM %I', "
                   "g.table_name, g.grantee); "
                   "END LOOP; END $$")) {
    return Failed("cannot keep the store's version table to its owner", revoke);
  }
  return {};
}

}  // namespace

Expected<int> SchemaVersionOf(QSqlDatabase& database, const QString& where) {
  QSqlQuery query(database);
  // A store that has no version table yet has no schema: version 0. The server is asked
  // itself: Qt's list of its tables is empty, not failed, when the question went unanswered.
  // Its catalog is read as a table, in this statement's snapshot: a name looked up as such
  // (to_regclass) may still miss a table another upgrade made while this one waited its turn.
  if (IsPostgres(database)) {
    if (!query.exec("SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_class c JOIN "
                    "pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE c.relname = "
                    "'kovit_schema' AND n.nspname = ANY (pg_catalog.current_schemas(false)))") ||
        !query.next()) {
      return Failed("cannot read the store " + where, query);
    }
    if (!query.value(0).toBool()) return 0;
  } else if (!database.tables().contains("kovit_schema")) {
    if (database.lastError().isValid()) {
      return Error{"cannot read the store " + where + ": " + database.lastError().text()};
    }
    // SQLite lists no tables of a file that is not a database: ask it once to be sure.
    if (!query.exec("SELECT 1 FROM sqlite_master LIMIT 1")) {
      return Failed("cannot read the store " + where, query);
    }
    return 0;
  }
  if (!query.exec("SELECT version FROM kovit_schema")) {
    return Failed("cannot read the store's schema version", query);
  }
  return query.next() ? query.value(0).toInt() : 0;
}

Done BringUpToDate(QSqlDatabase& database, const QString& where, int up_to) {
  const auto seen = SchemaVersionOf(database, where);
  if (!seen) return seen.error();
  if (*seen > kLatestSchema) {
    return Error{QString("the store has schema version %1, newer than this program's %2")
                     .arg(*seen)
                     .arg(kLatestSchema)};
  }
  if (*seen >= up_to) return {};
  const auto rollback = [&](Error why) -> Done {
    QSqlQuery(database).exec("ROLLBACK");
    return why;
  };
  QSqlQuery lock(database);
  bool locked = false;
  if (IsPostgres(database)) {
    locked = lock.exec("BEGIN") && lock.prepare("SELECT pg_advisory_xact_lock(?)");
    if (locked) {
      lock.addBindValue(kSchemaLock);
      locked = lock.exec();
    }
  } else {
    locked = lock.exec("BEGIN IMMEDIATE");
  }
  if (!locked) return rollback(Failed("cannot bring the store up to date", lock));
  const auto from = SchemaVersionOf(database, where);
  if (!from) return rollback(from.error());
  for (int version = *from + 1; version <= up_to; ++version) {
    if (version > int(Migrations().size()) || Migrations()[version - 1].version != version) {
      return rollback(
          Error{QString("this program's upgrade to schema version %1 is missing or out of "
                        "its place")
                    .arg(version)});
    }
    if (const Done done = Run(database, Migrations()[version - 1]); !done)
      return rollback(done.error());
  }
  if (IsPostgres(database)) {
    if (const Done kept = KeepBookkeepingToTheOwner(database); !kept) return rollback(kept.error());
  }
  QSqlQuery commit(database);
  if (!commit.exec("COMMIT")) return rollback(Failed("cannot bring the store up to date", commit));
  return {};
}

}  // namespace kovit::store
