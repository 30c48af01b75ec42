#include "store/yield.h"

#include <QSqlQuery>
#include <QVariant>
#include <map>
#include <utility>

#include "record/attempts.h"
#include "store/sql.h"
#include "store/units.h"

namespace kovit::store {

namespace {

using record::Outcome;
using record::Side;

// How the days' runs are read for one grouping: a run whose key differs by side (a revision)
// is read once per side, each side with the runs it counts.
struct RunsPart {
  QString key;        // SQL over runs
  QString condition;  // which runs count here
};

std::vector<RunsPart> RunsPartsOf(YieldBy by) {
  // An attempt at either unit, or an aborted run that was no reference run.
  if (by != YieldBy::kRevision) {
    return {{GroupOfRun(by, {}),
             "(alarm_attempt = 1 OR relay_attempt = 1 OR (outcome = :aborted AND reference = 0))"}};
  }
  std::vector<RunsPart> parts;
  for (const Side side : {Side::kAlarm, Side::kRelay}) {
    parts.push_back({GroupOfSide(by, side, {}),
                     QString("(%1_attempt = 1 OR (outcome = :aborted AND reference = 0 AND "
                             "known_good <> '%1'))")
                         .arg(SideName(side))});
  }
  return parts;
}

}  // namespace

Expected<std::vector<DayYield>> YieldOf(QSqlDatabase& database, const QDate& since,
                                        const QDate& until, YieldBy by) {
  const QString first = since.toString(Qt::ISODate);
  const QString last = until.toString(Qt::ISODate);
  const QString pass = record::Name(Outcome::kPass);
  const QString doing = "cannot read the yield";
  std::map<std::pair<QString, QString>, DayYield> days;
  const auto day = [&days](const QString& date, const QString& group) -> DayYield& {
    DayYield& d = days[{date, group}];
    d.day = date;
    d.group = group;
    return d;
  };

  // The runs of the days, by their outcome.
  for (const RunsPart& part : RunsPartsOf(by)) {
    QSqlQuery runs(database);
    if (!runs.prepare("SELECT started_day, " + part.key +
                      ", outcome, COUNT(*) FROM runs WHERE started_day BETWEEN :first AND :last"
                      " AND " +
                      part.condition + " GROUP BY 1, 2, 3")) {
      return Failed(doing, runs);
    }
    runs.bindValue(":first", first);
    runs.bindValue(":last", last);
    runs.bindValue(":aborted", record::Name(Outcome::kAborted));
    if (!runs.exec()) return Failed(doing, runs);
    while (runs.next()) {
      DayYield& d = day(runs.value(0).toString(), runs.value(1).toString());
      const int count = runs.value(3).toInt();
      switch (record::Named<Outcome>(runs.value(2).toString().toStdString())
                  .value_or(Outcome::kError)) {
        case Outcome::kPass:
          d.passes += count;
          break;
        case Outcome::kFail:
          d.fails += count;
          break;
        case Outcome::kError:
          d.errors += count;
          break;
        case Outcome::kAborted:
          d.aborted += count;
          break;
      }
    }
  }

  // The units first attempted in the days, each row holding its first, second and latest
  // attempt: one range of the units table's index by the first attempt's day.
  const QString unit_key = GroupOfUnit(by);
  QSqlQuery units(database);
  if (!units.prepare("SELECT first_started_day, " + unit_key +
                     ", COUNT(*),"
                     " SUM(CASE WHEN first_outcome = :pass THEN 1 ELSE 0 END),"
                     " SUM(CASE WHEN first_outcome = :pass OR second_outcome = :pass"
                     " THEN 1 ELSE 0 END),"
                     " SUM(CASE WHEN latest_outcome = :pass THEN 1 ELSE 0 END),"
                     " SUM(attempts), SUM(error_attempts)"
                     " FROM units WHERE first_started_day BETWEEN :first AND :last"
                     " GROUP BY 1, 2")) {
    return Failed(doing, units);
  }
  units.bindValue(":pass", pass);
  units.bindValue(":first", first);
  units.bindValue(":last", last);
  if (!units.exec()) return Failed(doing, units);
  while (units.next()) {
    DayYield& d = day(units.value(0).toString(), units.value(1).toString());
    d.units = units.value(2).toInt();
    d.first_pass = units.value(3).toInt();
    d.second_pass = units.value(4).toInt();
    d.final_pass = units.value(5).toInt();
    d.attempts = units.value(6).toInt();
    d.error_attempts = units.value(7).toInt();
  }

  // Of them, those whose first attempt is suspect: a few, found by the suspects' key.
  QSqlQuery suspects(database);
  const QString suspect_doing = "cannot read the suspect units of the yield";
  if (!suspects.prepare("SELECT first_started_day, " + unit_key +
                        ", COUNT(*) FROM units WHERE first_started_day BETWEEN :first AND :last"
                        " AND EXISTS (SELECT 1 FROM suspect_fails s WHERE"
                        " s.run_id = units.first_run_id AND s.side = units.side) GROUP BY 1, 2")) {
    return Failed(suspect_doing, suspects);
  }
  suspects.bindValue(":first", first);
  suspects.bindValue(":last", last);
  if (!suspects.exec()) return Failed(suspect_doing, suspects);
  while (suspects.next()) {
    day(suspects.value(0).toString(), suspects.value(1).toString()).suspect_units =
        suspects.value(2).toInt();
  }
  std::vector<DayYield> out;
  for (const auto& [key, d] : days) out.push_back(d);
  return out;
}

}  // namespace kovit::store
