#include "store/units.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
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
  const char* name;
  std::function<QVariant(const UnitAttempt&)> get;
  std::function<void(UnitAttempt&, const QVariant&)> set;
};

const std::vector<Field>& Fields() {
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

// One attempt in: a new unit's row, or the kept row's first, second and latest moved to take
// it where it falls. Every SET reads the row as it was, so the three stay consistent.
const QString& CountingStatement() {
  static const QString statement = [] {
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
    sets << "attempts = units.attempts + 1"
         << "fail_attempts = units.fail_attempts + excluded.fail_attempts"
         << "error_attempts = units.error_attempts + excluded.error_attempts";
    return QString("INSERT INTO units (%1) VALUES (%2) ON CONFLICT (serial, side) DO UPDATE SET %3")
        .arg(columns.join(", "), places.join(", "), sets.join(", "));
  }();
  return statement;
}

// One side's units from the runs' attempts at it, numbered from the first and from the latest.
QString FillStatement(const char* serial, const char* attempt, const char* revision) {
  QStringList picked;
  const std::pair<const char*, const char*> numbered[] = {
      {"first", "n = 1"}, {"second", "n = 2"}, {"latest", "back = 1"}};
  QStringList columns{"serial", "side"};
  for (const auto& [place, which] : numbered) {
    for (const Field& field : Fields()) {
      columns << ColumnOf(place, field);
      picked << QString("MAX(CASE WHEN %1 THEN %2 END)").arg(which, field.name);
    }
  }
  columns << "attempts"
          << "fail_attempts"
          << "error_attempts";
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

const char* SideName(Side side) {
  return side == Side::kAlarm ? "alarm" : "relay";
}

Done CountAttempt(QSqlDatabase& database, const UnitAttempt& attempt) {
  const QString doing = QString("cannot count run %1 as an attempt at %2 module %3")
                            .arg(attempt.run_id, SideName(attempt.side), attempt.serial);
  QSqlQuery query(database);
  if (!query.prepare(CountingStatement())) return Failed(doing, query);
  query.addBindValue(attempt.serial);
  query.addBindValue(SideName(attempt.side));
  for (int place = 0; place < 2; ++place) {
    for (const Field& field : Fields()) query.addBindValue(field.get(attempt));
  }
  query.addBindValue(attempt.outcome == Outcome::kFail ? 1 : 0);
  query.addBindValue(attempt.outcome == Outcome::kError ? 1 : 0);
  if (!query.exec()) return Failed(doing, query);
  return {};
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
  const bool has_second = !query.value(column + 1).isNull();  // its run id
  const UnitAttempt second = attempt();
  if (has_second) row.second = second;
  row.latest = attempt();
  row.attempts = query.value(column++).toInt();
  row.fail_attempts = query.value(column++).toInt();
  row.error_attempts = query.value(column++).toInt();
  return std::optional<UnitRow>(row);
}

}  // namespace kovit::store
