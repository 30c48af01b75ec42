/*
 * Turns a run's record into rows of the runs, steps and faults tables and, through RunWriter::Add,
 * into channel settles and unit counts. Lists of columns pair each name with a function that reads
 * its value, and the same list builds the insert and binds it. AddCounting first asks whether the
 * run was archived, then AddOwnRows writes the run's row before its steps and faults, then come
 * the settles and the units. The writer keeps its prepared statements between runs and drops one
 * that fails. No transaction is begun here, so undoing a run that fails halfway is up to the
 * caller.
 */
#include "store/run_rows.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "record/attempts.h"
#include "store/channel_settles.h"
#include "store/sql.h"
#include "store/step_columns.h"
#include "store/units.h"

namespace kovit::store {

namespace {

using record::RunRecord;

// An offset of 0 gives UTC text ending in Z, the 24-character form that RunOrder packs into
// digits; another offset is written out, as +02:00. Anything finer than a millisecond is cut off,
// not rounded.
QString Iso(std::chrono::system_clock::time_point at, int offset_s) {
  return QDateTime::fromMSecsSinceEpoch(
             std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count(),
             QTimeZone::utc())
      .toOffsetFromUtc(offset_s)
      .toString(Qt::ISODateWithMs);
}

// The offset comes from the record, not from the computer running this, so the local day stays the
// station's. A start of 22:30 UTC on 2026-09-30 with an offset of 7200 s reads
// 2026-10-01T00:30:00.000+02:00, and its first ten characters give 2026-10-01 as started_day.
QString StartedLocal(const record::RunResult& result) {
  return Iso(result.started, result.utc_offset_s);
}

// Divided by 1000.0 to keep the fraction: a count of 1234 is stored as 1.234. A time that was not
// measured becomes NULL, which keeps it apart from a measured 0.
QVariant Ms(const std::optional<record::Micros>& time) {
  return time ? QVariant(time->count() / 1000.0) : QVariant();
}

QVariant Text(const std::string& text) {
  return QString::fromStdString(text);
}

// A number rather than a bool, so the stored value does not depend on how a database driver writes
// booleans.
int Flag(bool set) {
  return set ? 1 : 0;
}

// None for a run without steps, not an empty text.
QVariant Nullable(const QString& text) {
  // The null still carries the text type, so the column is bound as a missing text rather than as
  // a value of no type.
  return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// Borrows all three parts, so it must not outlive them; AddOwnRows makes one just for the call
// that binds it.
struct RunRow {
  const RunRecord& record;
  const QString& path;
  const RunChannelBounds& channels;
};

// The order of this list is the order of the names in the insert and of the values bound to it, so
// a column is added or moved in one place. The list is built on the first call and shared from
// then on.
const std::vector<Column<RunRow>>& RunColumns() {
  using C = Column<RunRow>;
  static const std::vector<C> columns = {
      {"id", [](const RunRow& r) { return r.record.id; }},
      {"alarm_serial", [](const RunRow& r) { return Text(r.record.alarm_serial); }},
      {"relay_serial", [](const RunRow& r) { return Text(r.record.relay_serial); }},
      {"known_good", [](const RunRow& r) { return record::Name(r.record.known_good); }},
      {"reference", [](const RunRow& r) { return Flag(r.record.reference); }},
      {"station", [](const RunRow& r) { return Text(r.record.station); }},
      {"jig", [](const RunRow& r) { return Text(r.record.jig); }},
      {"operator_name", [](const RunRow& r) { return Text(r.record.operator_name); }},
      {"lot", [](const RunRow& r) { return Text(r.record.lot); }},
      {"alarm_revision", [](const RunRow& r) { return Text(r.record.alarm_revision); }},
      {"relay_revision", [](const RunRow& r) { return Text(r.record.relay_revision); }},
      {"company", [](const RunRow& r) { return Text(r.record.company); }},
      {"part_number", [](const RunRow& r) { return Text(r.record.part_number); }},
      {"program_version", [](const RunRow& r) { return Text(r.record.program.version); }},
      {"program_commit", [](const RunRow& r) { return Text(r.record.program.commit); }},
      {"patterns", [](const RunRow& r) { return record::Name(r.record.setup.patterns); }},
      {"settle_limit_ms",
       [](const RunRow& r) { return static_cast<int>(r.record.setup.limits.settle.count()); }},
      {"confirm_reads", [](const RunRow& r) { return r.record.setup.limits.confirm_reads; }},
      {"step_limit_ms",
       [](const RunRow& r) { return static_cast<int>(r.record.setup.limits.step.count()); }},
      {"reply_timeout_ms",
       [](const RunRow& r) { return static_cast<int>(r.record.setup.limits.reply.count()); }},
      {"marginal_percent", [](const RunRow& r) { return r.record.setup.limits.marginal_percent; }},
      {"started_utc", [](const RunRow& r) { return Iso(r.record.result.started, 0); }},
      {"started_local", [](const RunRow& r) { return StartedLocal(r.record.result); }},
      {"started_day", [](const RunRow& r) { return StartedLocal(r.record.result).left(10); }},
      {"ended_utc", [](const RunRow& r) { return Iso(r.record.result.ended, 0); }},
      {"outcome", [](const RunRow& r) { return record::Name(r.record.result.outcome); }},
      {"measured_outcome",
       [](const RunRow& r) {
         // NULL when the record has no measured outcome, instead of a copy of the outcome column.
         const auto& measured = r.record.result.measured_outcome;
         return measured ? QVariant(record::Name(*measured)) : QVariant();
       }},
      {"wrote_to_ports", [](const RunRow& r) { return Flag(r.record.result.wrote_to_ports); }},
      {"alarm_attempt",
       [](const RunRow& r) {
         // The same test that UnitAttemptsOf applies, so the flags in the run's row agree with the
         // attempts handed to the unit counts.
         return Flag(record::IsAttempt(record::AttemptFactsOf(r.record), record::Side::kAlarm));
       }},
      {"relay_attempt",
       [](const RunRow& r) {
         return Flag(record::IsAttempt(record::AttemptFactsOf(r.record), record::Side::kRelay));
       }},
      {"first_failing_step",
       [](const RunRow& r) {
         // Step 0 stands for no failing step and is stored as NULL.
         const int step = r.record.result.first_failing_step;
         return step ? QVariant(step) : QVariant();
       }},
      {"error_where",
       [](const RunRow& r) {
         // A run without an error has NULL in error_where, error_text and error_code alike; an
         // error whose text is empty still gets a non-null value.
         const auto& error = r.record.result.error;
         return error ? Text(error->where) : QVariant();
       }},
      {"error_text",
       [](const RunRow& r) {
         const auto& error = r.record.result.error;
         return error ? Text(error->text) : QVariant();
       }},
      {"error_code",
       [](const RunRow& r) {
         const auto& error = r.record.result.error;
         return error ? QVariant(error->code) : QVariant();
       }},
      {"resolution_ms",
       [](const RunRow& r) { return r.record.result.resolution.count() / 1000.0; }},
      {"latency_min_ms", [](const RunRow& r) { return Ms(r.record.result.latency.min); }},
      {"latency_median_ms", [](const RunRow& r) { return Ms(r.record.result.latency.median); }},
      {"latency_max_ms", [](const RunRow& r) { return Ms(r.record.result.latency.max); }},
      {"record_path", [](const RunRow& r) { return r.path; }},
      {"channel_earliest_us", [](const RunRow& r) { return Nullable(r.channels.earliest_us); }},
      {"channel_latest_us", [](const RunRow& r) { return Nullable(r.channels.latest_us); }},
      {"marginal_channels", [](const RunRow& r) { return r.channels.marginal_channels; }},
  };
  return columns;
}

// A step's row, its channels' columns joined once: the channels' settle rows come from the
// same columns.
struct StepRow {
  // The joined texts are made here and held in the row, while run_id and step are only referred
  // to: the record must live as long as the row does.
  StepRow(const QString& run_id, const record::StepResult& step) : run_id(run_id), step(step) {
    const StepColumns columns{step.channels};
    // Filled by position, so the order here has to follow the fields of PackedStep. The braces in
    // int{...} make the compiler reject a type that might not fit an int.
    packed = {int{step.expected}, columns.Settles(), columns.SettledAfter(), columns.Results()};
    chatters = columns.Chatters();
  }

  const QString& run_id;
  const record::StepResult& step;
  PackedStep packed;
  QString chatters;
};

// Fourteen columns, which sets how many steps InsertRows puts into one statement; a new column
// lowers that number by itself.
const std::vector<Column<StepRow>>& StepColumnsOfRow() {
  using C = Column<StepRow>;
  static const std::vector<C> columns = {
      {"run_id", [](const StepRow& s) { return s.run_id; }},
      {"step_index", [](const StepRow& s) { return s.step.index; }},
      {"relays", [](const StepRow& s) { return int{s.step.relays}; }},
      {"expected", [](const StepRow& s) { return int{s.step.expected}; }},
      {"read_inputs",
       [](const StepRow& s) { return s.step.read ? QVariant(int{*s.step.read}) : QVariant(); }},
      {"polls", [](const StepRow& s) { return s.step.polls; }},
      {"replies", [](const StepRow& s) { return s.step.replies; }},
      {"confirmed", [](const StepRow& s) { return Flag(s.step.confirmed); }},
      {"settle_ms", [](const StepRow& s) { return Ms(s.step.settle); }},
      {"duration_ms", [](const StepRow& s) { return s.step.duration.count() / 1000.0; }},
      {"channel_settle_us", [](const StepRow& s) { return s.packed.settle_us; }},
      {"channel_settled_after_us", [](const StepRow& s) { return s.packed.settled_after_us; }},
      {"channel_chatter", [](const StepRow& s) { return s.chatters; }},
      {"channel_results", [](const StepRow& s) { return s.packed.results; }},
  };
  return columns;
}

// The ordinal counts a run's faults from 1 in the order the record lists them, which keeps that
// order in the table.
struct FaultRow {
  const QString& run_id;
  int ordinal;
  const record::Fault& fault;
};

const std::vector<Column<FaultRow>>& FaultColumns() {
  using C = Column<FaultRow>;
  static const std::vector<C> columns = {
      {"run_id", [](const FaultRow& f) { return f.run_id; }},
      {"ordinal", [](const FaultRow& f) { return f.ordinal; }},
      {"kind", [](const FaultRow& f) { return record::Name(f.fault.kind); }},
      {"channel", [](const FaultRow& f) { return f.fault.channel; }},
      {"other", [](const FaultRow& f) { return f.fault.other; }},
      {"first_step", [](const FaultRow& f) { return f.fault.first_step; }},
      {"text", [](const FaultRow& f) { return Text(f.fault.text); }},
  };
  return columns;
}

// Well under SQLite's oldest limit of 999 bound values a statement.
constexpr int kMostValuesAStatement = 900;

// The statement kept in `slot`, prepared first when it is not.
Expected<QSqlQuery*> PreparedIn(QSqlDatabase& database, std::optional<QSqlQuery>& slot,
                                const QString& statement, const QString& doing) {
  // A filled slot is returned without a look at `statement`, so one slot must serve one statement
  // text. The pointer stays good until the slot is reset.
  if (slot) return &*slot;
  slot.emplace(database);
  if (!slot->prepare(statement)) {
    // The error is read out before the reset destroys the query that holds it. Without the reset,
    // the next call would find the slot filled and return a query that was never prepared.
    const Error why = Failed(doing, *slot);
    slot.reset();
    return why;
  }
  return &*slot;
}

// The query's failure, the query dropped so that its next use prepares it again.
Error Spoilt(std::optional<QSqlQuery>& slot, const QString& doing) {
  const Error why = Failed(doing, *slot);
  slot.reset();
  return why;
}

// The rows into `table`, as many in a statement as its values allow, each statement kept in
// `kept` by its number of rows.
template <class Row>
Done InsertRows(QSqlDatabase& database, std::map<int, std::optional<QSqlQuery>>& kept,
                const char* table, const std::vector<Column<Row>>& columns,
                const std::vector<Row>& rows, const QString& doing) {
  // Whole rows only, rounded down: 900 / 14 allows 64 steps a statement (896 values), and 900 / 7
  // allows 128 faults. A list of more than 900 columns would give 0 and a loop that never
  // advances.
  const std::size_t most = kMostValuesAStatement / columns.size();
  for (std::size_t from = 0; from < rows.size(); from += most) {
    // The last statement takes what is left: 100 steps go in as 64 and then 36. With no rows the
    // loop does not run and the result is success.
    const int count = static_cast<int>(std::min(most, rows.size() - from));
    // Keyed by the row count because the statement's text depends on it. Runs with equally many
    // steps thus reuse the same statements, and a std::map leaves this reference valid when other
    // counts are added.
    std::optional<QSqlQuery>& slot = kept[count];
    const auto insert = PreparedIn(database, slot, InsertInto(table, columns, count), doing);
    if (!insert) return insert.error();
    for (std::size_t r = from; r < from + static_cast<std::size_t>(count); ++r) {
      BindRow(**insert, columns, rows[r]);
    }
    if (!(*insert)->exec()) return Spoilt(slot, doing);
  }
  return {};
}

// The attempts the run made at each of its units (none, one or two), by record::IsAttempt.
std::vector<UnitAttempt> UnitAttemptsOf(const RunRecord& record) {
  // Gathered once for both sides, so the two decisions rest on the same facts.
  const record::AttemptFacts facts = record::AttemptFactsOf(record);
  std::vector<UnitAttempt> attempts;
  for (const record::Side side : {record::Side::kAlarm, record::Side::kRelay}) {
    if (!record::IsAttempt(facts, side)) continue;
    const bool alarm = side == record::Side::kAlarm;
    // The serial and the revision are those of the side at hand; the rest is common to both. A run
    // that is an attempt at both units gives two entries with the same run id, alarm first. The
    // start is in UTC, but the last value is the station's local day.
    attempts.push_back(
        {QString::fromStdString(alarm ? record.alarm_serial : record.relay_serial), side,
         Iso(record.result.started, 0), record.id, QString::fromStdString(record.station),
         QString::fromStdString(record.jig), QString::fromStdString(record.lot),
         QString::fromStdString(alarm ? record.alarm_revision : record.relay_revision),
         QString::fromStdString(record.operator_name), record.result.outcome,
         StartedLocal(record.result).left(10)});
  }
  return attempts;
}

}  // namespace

// A failed query is returned as an error and not as false, so that a caller cannot take it for a
// run that was never archived. The query is prepared anew on each call, unlike the one AddCounting
// keeps.
Expected<bool> IsArchived(QSqlDatabase& database, const QString& id) {
  QSqlQuery archived(database);
  if (!archived.prepare("SELECT 1 FROM archived_runs WHERE id = ?")) {
    return Failed("cannot add run " + id, archived);
  }
  archived.addBindValue(id);
  if (!archived.exec()) return Failed("cannot add run " + id, archived);
  return archived.next();
}

// The writer lives for this one call, and its prepared statements go with it; to add many runs,
// keep one RunWriter and reuse them.
Expected<Added> AddRun(QSqlDatabase& database, const RunRecord& record,
                       const QString& record_path) {
  return RunWriter(database).Add(record, record_path);
}

// Leaves out the archived_runs check, the channel settles and the unit counts, all of which
// AddCounting does around AddOwnRows.
Expected<Added> AddRunRows(QSqlDatabase& database, const RunRecord& record,
                           const QString& record_path) {
  return RunWriter(database).AddOwnRows(record, record_path);
}

// Copies of a QSqlDatabase share one connection, so what units_ writes falls into the same
// transaction as the run's rows.
RunWriter::RunWriter(QSqlDatabase database) : database_(database), units_(std::move(database)) {}

RunWriter::~RunWriter() = default;

Expected<Added> RunWriter::Add(const RunRecord& record, const QString& record_path) {
  return AddCounting(record, record_path, true);
}

// The unit counts know nothing of a run added this way until the caller brings them up to date;
// the archive check and the channel settles are the same as in Add.
Expected<Added> RunWriter::AddWithoutUnits(const RunRecord& record, const QString& record_path) {
  return AddCounting(record, record_path, false);
}

Expected<Added> RunWriter::AddCounting(const RunRecord& record, const QString& record_path,
                                       bool count_units) {
  const QString doing = "cannot add run " + record.id;
  const auto archived =
      PreparedIn(database_, archived_, "SELECT 1 FROM archived_runs WHERE id = ?", doing);
  if (!archived) return archived.error();
  (*archived)->addBindValue(record.id);
  if (!(*archived)->exec()) return Spoilt(archived_, doing);
  // The answer is taken before the select is finished. Finishing keeps the query prepared but ends
  // its read, which on SQLite could otherwise hold a lock until the next run.
  const bool gone = (*archived)->next();
  (*archived)->finish();
  // An archived run no longer has a row to conflict with, so without this check adding its record
  // again would bring it back into the store.
  if (gone) return Added::kAlreadyThere;

  std::vector<ChannelSettle> settles;
  const auto added = AddOwnRows(record, record_path, &settles);
  // Stopping at a run already there keeps its attempts from being counted twice and its settles
  // from being inserted again.
  if (!added || *added == Added::kAlreadyThere) return added;
  if (!settles.empty()) {
    const QString doing_channels = "cannot add the channel settles of run " + record.id;
    const auto insert =
        PreparedIn(database_, channels_, ChannelSettlesInsert(static_cast<int>(settles.size())),
                   doing_channels);
    if (!insert) return insert.error();
    BindChannelSettles(**insert, record.id, settles);
    if (!(*insert)->exec()) return Spoilt(channels_, doing_channels);
  }
  if (count_units) {
    if (const Done counted = units_.Count(UnitAttemptsOf(record)); !counted) {
      return counted.error();
    }
  }
  return added;
}

// `settles`, when given, receives the channels' settles for the caller to insert; it is left
// untouched if the run was already there or its own row failed.
Expected<Added> RunWriter::AddOwnRows(const RunRecord& record, const QString& record_path,
                                      std::vector<ChannelSettle>* settles) {
  const QString doing = "cannot add run " + record.id;
  // The steps' columns first: the run's own row keeps its channels, derived from them.
  std::vector<StepRow> steps;
  std::vector<PackedStep> packed;
  steps.reserve(record.result.steps.size());
  for (const record::StepResult& s : record.result.steps) {
    steps.emplace_back(record.id, s);
    // The packed columns are copied out, so the settles are derived from exactly the values that
    // the steps' rows will hold.
    packed.push_back(steps.back().packed);
  }
  std::vector<ChannelSettle> channels = ChannelSettlesOf(packed);
  // A duplicate id becomes an insert that changes no row, not an error, which inside a transaction
  // could spoil the caller's other work on some backends.
  const auto run = PreparedIn(
      database_, run_, InsertInto("runs", RunColumns()) + " ON CONFLICT (id) DO NOTHING", doing);
  if (!run) return run.error();
  // The bounds are a temporary that lasts to the end of this statement, long enough for BindRow to
  // read them.
  BindRow(**run, RunColumns(), RunRow{record, record_path, RunChannelBoundsOf(channels)});
  if (!(*run)->exec()) return Spoilt(run_, doing);
  // No row changed means the id was taken, and returning here leaves the steps and faults of the
  // stored run alone.
  if ((*run)->numRowsAffected() == 0) return Added::kAlreadyThere;
  // Moved only now that the bounds have been worked out from the channels; nothing below reads
  // them.
  if (settles) *settles = std::move(channels);
  if (const Done added = InsertRows(database_, steps_, "steps", StepColumnsOfRow(), steps,
                                    "cannot add the steps of run " + record.id);
      !added) {
    return added.error();
  }
  std::vector<FaultRow> faults;
  int ordinal = 0;
  // Incremented before use, so the first fault gets ordinal 1. Each row refers to the fault inside
  // the record, not to a copy.
  for (const record::Fault& f : record.result.faults) faults.push_back({record.id, ++ordinal, f});
  if (const Done added = InsertRows(database_, faults_, "faults", FaultColumns(), faults,
                                    "cannot add the faults of run " + record.id);
      !added) {
    return added.error();
  }
  return Added::kAdded;
}

}  // namespace kovit::store
