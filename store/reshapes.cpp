/*
 * Rewrites rows kept by older schemas, for steps that need the program's own types or fresh ids.
 * Each function first reads what it needs into memory and then writes it back with bound
 * statements, so no read is still under way on a table being changed. They return at the first
 * failing write and open no transaction themselves, so undoing a half-done reshape is left to a
 * transaction of the caller's.
 */
#include "store/reshapes.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <map>
#include <tuple>
#include <vector>

#include "record/attempts.h"
#include "store/sql.h"
#include "store/step_columns.h"

namespace kovit::store {

// Gathers the rows by run and step, then writes each step's channels as three column values. The
// measurement rows themselves are left in place here.
Done PackMeasurements(QSqlDatabase& database) {
  QSqlQuery read(database);
  read.setForwardOnly(true);
  if (!read.exec("SELECT run_id, step_index, input, settle_ms, chatter, result "
                 "FROM measurements ORDER BY run_id, step_index, input")) {
    return Failed("cannot read the measurements", read);
  }
  // Keyed by run id and step index. An input without a row keeps the values a new StepColumns
  // starts with.
  std::map<std::pair<QString, int>, StepColumns> steps;
  while (read.next()) {
    const int input = read.value(2).toInt();
    // Inputs count from 1 and the array from 0, so input 1 goes to channels[0]. A number outside
    // the range is skipped, as it would index past the array.
    if (input < 1 || input > protocol::kChannels) continue;
    record::ChannelMeasurement& m =
        steps[{read.value(0).toString(), read.value(1).toInt()}].channels[input - 1];
    // A NULL settle time is left unset instead of becoming 0 ms. Milliseconds are rounded to whole
    // microseconds because the product can fall just short: 1.005 * 1000 is slightly under 1005 in
    // a double, and cutting it off would give 1004.
    if (!read.value(3).isNull()) {
      m.settle = record::Micros(qRound64(read.value(3).toDouble() * 1000));
    }
    m.chatter = read.value(4).toInt();
    // A result name that matches no verdict is taken as kWrong, so it cannot turn into a good
    // channel.
    m.verdict = record::Named<record::ChannelVerdict>(read.value(5).toString().toStdString())
                    .value_or(record::ChannelVerdict::kWrong);
  }
  QSqlQuery write(database);
  if (!write.prepare("UPDATE steps SET channel_settle_us = ?, channel_chatter = ?, "
                     "channel_results = ? WHERE run_id = ? AND step_index = ?")) {
    return Failed("cannot move the measurements", write);
  }
  // The statement is prepared once and run for each step; after an exec, addBindValue starts again
  // at the first placeholder.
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

// Decides once per distinct combination of the four columns and updates all runs that share it:
// 10,000 runs in six combinations take six updates.
Done FillAttempts(QSqlDatabase& database) {
  // Runs alike in what decides an attempt are filled together: a store of many runs holds
  // few such kinds, and an upgrade of a line's store is over in moments.
  QSqlQuery kinds(database);
  kinds.setForwardOnly(true);
  if (!kinds.exec("SELECT DISTINCT known_good, reference, outcome, error_where FROM runs")) {
    return Failed("cannot read which runs were attempts", kinds);
  }
  // The values are kept as the columns hold them, because the update finds its rows by them. Even
  // when a name is not recognised and a fallback is used for the decision, the WHERE clause still
  // matches.
  struct Kind {
    QString known_good;
    int reference;
    QString outcome;
    QVariant error_where;
  };
  std::vector<Kind> found;
  while (kinds.next()) {
    found.push_back({kinds.value(0).toString(), kinds.value(1).toInt(), kinds.value(2).toString(),
                     kinds.value(3)});
  }
  const char* const set =
      "UPDATE runs SET wrote_to_ports = ?, alarm_attempt = ?, relay_attempt = ? "
      "WHERE known_good = ? AND reference = ? AND outcome = ? AND ";
  // Two statements are needed because in SQL a comparison with NULL is never true: error_where = ?
  // bound to NULL would match no row and leave the runs without an error unmarked.
  QSqlQuery with_error(database);
  QSqlQuery without_error(database);
  if (!with_error.prepare(QString(set) + "error_where = ?") ||
      !without_error.prepare(QString(set) + "error_where IS NULL")) {
    return Failed("cannot mark which runs were attempts",
                  with_error.lastError().isValid() ? with_error : without_error);
  }
  for (const Kind& kind : found) {
    std::optional<record::RunError> error;
    if (!kind.error_where.isNull()) {
      error = record::RunError{kind.error_where.toString().toStdString(), {}, 0};
    }
    // An unknown known-good name counts as kNone and an unknown outcome as kError; IsAttempt then
    // decides from these facts for each side.
    const record::AttemptFacts facts{record::Named<record::KnownGood>(kind.known_good.toStdString())
                                         .value_or(record::KnownGood::kNone),
                                     kind.reference != 0,
                                     record::Named<record::Outcome>(kind.outcome.toStdString())
                                         .value_or(record::Outcome::kError),
                                     record::WroteToPortsBefore(error)};
    // The choice here has to agree with the last binding below: a run with an error binds seven
    // values, one without binds six.
    QSqlQuery& update = error ? with_error : without_error;
    update.addBindValue(facts.wrote_to_ports ? 1 : 0);
    update.addBindValue(record::IsAttempt(facts, record::Side::kAlarm) ? 1 : 0);
    update.addBindValue(record::IsAttempt(facts, record::Side::kRelay) ? 1 : 0);
    update.addBindValue(kind.known_good);
    update.addBindValue(kind.reference);
    update.addBindValue(kind.outcome);
    if (error) update.addBindValue(kind.error_where);
    if (!update.exec()) return Failed("cannot mark which runs were attempts", update);
  }
  return {};
}

Done GiveJigMarksIds(QSqlDatabase& database) {
  const QString doing = "cannot give the jig's marks their ids";
  QSqlQuery alike(database);
  alike.setForwardOnly(true);
  if (!alike.exec("SELECT jig, kind, module, station, at_utc, COUNT(*) FROM jig_marks "
                  "WHERE id = '' GROUP BY jig, kind, module, station, at_utc")) {
    return Failed(doing, alike);
  }
  struct Marks {
    QVariantList columns;
    int count;
  };
  std::vector<Marks> found;
  while (alike.next()) {
    QVariantList columns;
    // The first five columns are the group's key, in the order that both the WHERE clause and the
    // INSERT bind them; the sixth is the count.
    for (int i = 0; i < 5; ++i) columns << alike.value(i);
    found.push_back({columns, alike.value(5).toInt()});
  }
  // Checked before anything is deleted, so a read that broke off changes nothing.
  if (alike.lastError().isValid()) return Failed(doing, alike);
  // No row of marks alike can be told from another: they go and come back, each with an id.
  const char* const where =
      " WHERE jig = ? AND kind = ? AND module = ? AND station = ? AND at_utc = ?";
  // For three marks alike, one DELETE takes all three out and three INSERTs put them back, each
  // with its own UUID. In between they exist only in memory, so a failure there loses them unless
  // the caller's transaction is rolled back.
  for (const Marks& marks : found) {
    QSqlQuery remove(database);
    if (!remove.prepare(QString("DELETE FROM jig_marks") + where)) return Failed(doing, remove);
    for (const QVariant& value : marks.columns) remove.addBindValue(value);
    if (!remove.exec()) return Failed(doing, remove);
    for (int n = 0; n < marks.count; ++n) {
      QSqlQuery insert(database);
      if (!insert.prepare("INSERT INTO jig_marks (jig, kind, module, station, at_utc, id) "
                          "VALUES (?, ?, ?, ?, ?, ?)")) {
        return Failed(doing, insert);
      }
      for (const QVariant& value : marks.columns) insert.addBindValue(value);
      insert.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
      if (!insert.exec()) return Failed(doing, insert);
    }
  }
  return {};
}

}  // namespace kovit::store
