/*
 * Keeps a row per unit, keyed by serial and side, holding the unit's first, second and latest
 * attempts and counts of its attempts, fails and errors. A row is written either one run at a
 * time, by an upsert that shifts the kept attempts to fit the new one in, or from the runs table
 * in bulk, by numbering the attempts there. Both ways order attempts by start and then run id, so
 * attempts may be counted out of order. One list of fields drives the column names, the bound
 * values and the reading back, so its order ties the statements to the code that binds and reads
 * them.
 */
#include "store/units.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <vector>

#include "store/sql.h"

namespace kovit::store {

namespace {

using record::Outcome;
using record::Side;

// An attempt's facts as the units table keeps them three times over: under first_, second_
// and latest_.
struct Field {
  // Joined to a place's prefix to make a column name, and used bare as a column of the subquery in
  // FillStatement.
  const char* name;
  std::function<QVariant(const UnitAttempt&)> get;
  std::function<void(UnitAttempt&, const QVariant&)> set;
};

// The order is relied on: Count binds by position and UnitOf reads by position, taking run_id to
// be the second entry. A field added here also needs its three columns in the table and a column
// of that name in FillStatement's subquery.
const std::vector<Field>& Fields() {
  // The getters and setters hold the member pointer by value, because they outlive this call in
  // the static list.
  const auto text = [](QString UnitAttempt::*member) {
    return Field{nullptr, [member](const UnitAttempt& a) { return QVariant(a.*member); },
                 [member](UnitAttempt& a, const QVariant& v) { a.*member = v.toString(); }};
  };
  const auto named = [&](const char* name, QString UnitAttempt::*member) {
    Field field = text(member);
    field.name = name;
    return field;
  };
  static const std::vector<Field> fields = {
      named("started_utc", &UnitAttempt::started_utc),
      named("run_id", &UnitAttempt::run_id),
      named("station", &UnitAttempt::station),
      named("jig", &UnitAttempt::jig),
      named("lot", &UnitAttempt::lot),
      named("revision", &UnitAttempt::revision),
      named("operator_name", &UnitAttempt::operator_name),
      {"outcome", [](const UnitAttempt& a) { return QVariant(record::Name(a.outcome)); },
       [](UnitAttempt& a, const QVariant& v) {
         // A name that matches no outcome reads back as an error instead of failing the read.
         a.outcome = record::Named<Outcome>(v.toString().toStdString()).value_or(Outcome::kError);
       }},
      named("started_day", &UnitAttempt::started_day),
  };
  return fields;
}

constexpr const char* kPlaces[] = {"first", "second", "latest"};

QString ColumnOf(const char* place, const Field& field) {
  return QString("%1_%2").arg(place, field.name);
}

// Whether the attempt proposed (excluded.first_*) comes before the one kept at `place`, or
// after it: by start, then by id, the order every query of the store uses.
QString Before(const char* place) {
  // Strictly before: an attempt with the same start and id as the kept one is neither before nor
  // after it.
  return QString(
             "(excluded.first_started_utc < units.%1_started_utc OR "
             "(excluded.first_started_utc = units.%1_started_utc AND "
             "excluded.first_run_id < units.%1_run_id))")
      .arg(place);
}
QString After(const char* place) {
  return QString(
             "(excluded.first_started_utc > units.%1_started_utc OR "
             "(excluded.first_started_utc = units.%1_started_utc AND "
             "excluded.first_run_id > units.%1_run_id))")
      .arg(place);
}

// Attempts in, each at a unit of its own: a new unit's row, or the kept row's first, second
// and latest moved to take the attempt where it falls. Every SET reads the row as it was, so
// the three stay consistent. One statement for all of a run's units: one round trip.
QString CountingStatement(std::size_t units) {
  // No second_ columns are inserted, so a new unit's second attempt stays NULL, which
  // before_second and UnitOf both test for. The first_ and latest_ columns both take the proposed
  // attempt.
  QStringList columns{"serial", "side"};
  QStringList places{"?", "?"};
  for (const char* place : {"first", "latest"}) {
    for (const Field& field : Fields()) {
      columns << ColumnOf(place, field);
      places << "?";
    }
  }
  columns << "attempts"
          << "fail_attempts"
          << "error_attempts";
  places << "1"
         << "?"
         << "?";
  const QString before_first = Before("first");
  const QString before_second = "(units.second_run_id IS NULL OR " + Before("second") + ")";
  const QString after_latest = After("latest");
  // With B first and C second and latest, an earlier A makes A first, moves B to second and leaves
  // C latest. With B alone, a later C fills the empty second and becomes latest. The test for
  // first must precede the one for second, as an attempt before the first is also before the
  // second.
  QStringList sets;
  for (const Field& field : Fields()) {
    const QString proposed = "excluded." + ColumnOf("first", field);
    sets << QString("%1 = CASE WHEN %2 THEN %3 ELSE units.%1 END")
                .arg(ColumnOf("first", field), before_first, proposed);
    sets << QString("%1 = CASE WHEN %2 THEN units.%3 WHEN %4 THEN %5 ELSE units.%1 END")
                .arg(ColumnOf("second", field), before_first, ColumnOf("first", field),
                     before_second, proposed);
    sets << QString("%1 = CASE WHEN %2 THEN %3 ELSE units.%1 END")
                .arg(ColumnOf("latest", field), after_latest, proposed);
  }
  // The count goes up whatever run is proposed, so a run must be counted once. The proposed fail
  // and error counts are 0 or 1.
  sets << "attempts = units.attempts + 1"
       << "fail_attempts = units.fail_attempts + excluded.fail_attempts"
       << "error_attempts = units.error_attempts + excluded.error_attempts";
  QStringList rows;
  for (std::size_t u = 0; u < units; ++u) rows << "(" + places.join(", ") + ")";
  // ON CONFLICT needs a unique index or key on (serial, side).
  return QString("INSERT INTO units (%1) VALUES %2 ON CONFLICT (serial, side) DO UPDATE SET %3")
      .arg(columns.join(", "), rows.join(", "), sets.join(", "));
}

// The statement for one unit and for two, made once: a run is an attempt at one or both.
const QString& CountingStatementFor(std::size_t units) {
  static const QString one = CountingStatement(1);
  static const QString two = CountingStatement(2);
  return units == 1 ? one : two;
}

// One side's units from the runs' attempts at it, numbered from the first and from the latest.
QString FillStatement(const char* serial, const char* attempt, const char* revision) {
  QStringList picked;
  // Three attempts have n = 1, 2, 3 and back = 3, 2, 1. A sole attempt has both at 1, so it is
  // first and latest, and its second is NULL.
  const std::pair<const char*, const char*> numbered[] = {
      {"first", "n = 1"}, {"second", "n = 2"}, {"latest", "back = 1"}};
  QStringList columns{"serial", "side"};
  for (const auto& [place, which] : numbered) {
    for (const Field& field : Fields()) {
      columns << ColumnOf(place, field);
      // One row of a unit meets the condition and the others give NULL, which MAX skips, so this
      // picks that row's value.
      picked << QString("MAX(CASE WHEN %1 THEN %2 END)").arg(which, field.name);
    }
  }
  columns << "attempts"
          << "fail_attempts"
          << "error_attempts";
  // The numbering must order attempts as Before and After do, or a filled row would differ from a
  // counted one. The places take the side, then the names of the fail and error outcomes.
  return QString(
             "INSERT INTO units (%1) SELECT serial, ?, %2, COUNT(*),"
             " SUM(CASE WHEN outcome = ? THEN 1 ELSE 0 END),"
             " SUM(CASE WHEN outcome = ? THEN 1 ELSE 0 END)"
             " FROM (SELECT %3 AS serial, started_utc, id AS run_id, station, jig, lot,"
             "  %4 AS revision, operator_name, outcome, started_day,"
             "  ROW_NUMBER() OVER (PARTITION BY %3 ORDER BY started_utc, id) AS n,"
             "  ROW_NUMBER() OVER (PARTITION BY %3 ORDER BY started_utc DESC, id DESC) AS back"
             "  FROM runs WHERE %5 = 1) attempts GROUP BY serial")
      .arg(columns.join(", "), picked.join(", "), serial, revision, attempt);
}

}  // namespace

// The result is half of a unit's key in the table, so changing a word would orphan the rows stored
// under it.
const char* SideName(Side side) {
  return side == Side::kAlarm ? "alarm" : "relay";
}

UnitsUpkeep::UnitsUpkeep(QSqlDatabase database) : database_(std::move(database)) {}

UnitsUpkeep::~UnitsUpkeep() = default;

Done UnitsUpkeep::Count(const std::vector<UnitAttempt>& attempts) {
  if (attempts.empty()) return {};
  QStringList units;
  for (const UnitAttempt& attempt : attempts) {
    units << QString("%1 module %2").arg(SideName(attempt.side), attempt.serial);
  }
  const QString doing = QString("cannot count run %1 as an attempt at the %2")
                            .arg(attempts.front().run_id, units.join(" and the "));
  // One row a unit: the statement would meet the same row twice.
  for (std::size_t a = 0; a < attempts.size(); ++a) {
    // Checked across the whole list before anything is written. One serial on both sides is two
    // units and passes.
    for (std::size_t b = a + 1; b < attempts.size(); ++b) {
      if (attempts[a].serial == attempts[b].serial && attempts[a].side == attempts[b].side) {
        return Error{doing + ": the same unit twice"};
      }
    }
  }
  // Three attempts go as a statement of two and then one of one. No transaction is opened here, so
  // with more than two attempts, a later failure leaves the earlier statements' work to the
  // caller's transaction.
  for (std::size_t from = 0; from < attempts.size(); from += 2) {
    const std::size_t count = std::min<std::size_t>(2, attempts.size() - from);
    std::optional<QSqlQuery>& query = prepared_[count - 1];
    if (!query) {
      query.emplace(database_);
      if (!query->prepare(CountingStatementFor(count))) {
        // The error is taken before the reset, which destroys the query that holds it.
        const Error why = Failed(doing, *query);
        query.reset();
        return why;
      }
    }
    // Runs on across the statement's units: with nine fields a unit has 22 places, so a second
    // unit starts at 22. The binding order must match the columns in CountingStatement.
    int place = 0;
    const auto bind = [&](const QVariant& value) { query->bindValue(place++, value); };
    for (std::size_t a = from; a < from + count; ++a) {
      const UnitAttempt& attempt = attempts[a];
      bind(attempt.serial);
      bind(SideName(attempt.side));
      // Once for first_ and once for latest_.
      for (int kept = 0; kept < 2; ++kept) {
        for (const Field& field : Fields()) bind(field.get(attempt));
      }
      bind(attempt.outcome == Outcome::kFail ? 1 : 0);
      bind(attempt.outcome == Outcome::kError ? 1 : 0);
    }
    if (!query->exec()) {
      const Error why = Failed(doing, *query);
      query.reset();  // prepared again next time, whatever the server made of it
      return why;
    }
  }
  return {};
}

Done CountAttempts(QSqlDatabase& database, const std::vector<UnitAttempt>& attempts) {
  // The prepared statement goes with this temporary; a UnitsUpkeep that is kept reuses its own
  // from run to run.
  return UnitsUpkeep(database).Count(attempts);
}

Done FillUnitsFromRuns(QSqlDatabase& database) {
  struct SideColumns {
    Side side;
    const char* serial;
    const char* attempt;
    const char* revision;
  };
  for (const SideColumns& s :
       {SideColumns{Side::kAlarm, "alarm_serial", "alarm_attempt", "alarm_revision"},
        SideColumns{Side::kRelay, "relay_serial", "relay_attempt", "relay_revision"}}) {
    // A plain INSERT, so a unit already in the table makes it fail on the key.
    QSqlQuery fill(database);
    if (!fill.prepare(FillStatement(s.serial, s.attempt, s.revision))) {
      return Failed("cannot fill the units from the runs", fill);
    }
    fill.addBindValue(SideName(s.side));
    fill.addBindValue(record::Name(Outcome::kFail));
    fill.addBindValue(record::Name(Outcome::kError));
    if (!fill.exec()) return Failed("cannot fill the units from the runs", fill);
  }
  return {};
}

Expected<std::optional<UnitRow>> UnitOf(QSqlDatabase& database, const QString& serial, Side side) {
  QStringList columns;
  for (const char* place : kPlaces) {
    for (const Field& field : Fields()) columns << ColumnOf(place, field);
  }
  columns << "attempts"
          << "fail_attempts"
          << "error_attempts";
  QSqlQuery query(database);
  if (!query.prepare("SELECT " + columns.join(", ") +
                     " FROM units WHERE serial = ? AND side = ?")) {
    return Failed("cannot read the unit " + serial, query);
  }
  query.addBindValue(serial);
  query.addBindValue(SideName(side));
  if (!query.exec()) return Failed("cannot read the unit " + serial, query);
  // A unit with no row is an empty optional, not an error.
  if (!query.next()) return std::optional<UnitRow>();
  int column = 0;
  const auto attempt = [&]() {
    UnitAttempt a;
    a.serial = serial;
    a.side = side;
    for (const Field& field : Fields()) field.set(a, query.value(column++));
    return a;
  };
  UnitRow row;
  row.first = attempt();
  // Must be read before the next call moves the cursor: after nine fields, column is 9 and the
  // second's run id is at 10.
  const bool has_second = !query.value(column + 1).isNull();  // its run id
  // Called even when there is no second attempt, to move the cursor past its columns to the
  // latest's.
  const UnitAttempt second = attempt();
  if (has_second) row.second = second;
  row.latest = attempt();
  row.attempts = query.value(column++).toInt();
  row.fail_attempts = query.value(column++).toInt();
  row.error_attempts = query.value(column++).toInt();
  return std::optional<UnitRow>(row);
}

}  // namespace kovit::store
