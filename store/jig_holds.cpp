/*
 * Keeps and reads the record of jigs being held: the holds, the releases, the FAILs a hold makes
 * suspect, and the facts a jig's standing is worked out from. Each statement travels with its
 * named values through one helper, which turns a failure into an error for the caller to pass up.
 * Keeping a hold or a release opens a writing transaction, adds the row unless its key is there
 * already, queues what was newly added for the line's store, and commits; a failure on the way
 * rolls all of it back. The attempt readers share one routine that reads runs first and their
 * faults second, so their column lists and row readers must stay in step.
 */
#include "store/jig_holds.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <map>

#include "store/jig_records.h"
#include "store/sql.h"
#include "store/units.h"

namespace kovit::store {

namespace {

using record::Outcome;
using record::Side;

// A statement prepared with its values bound by name: the text and the values stay together.
struct Bound {
  // Names its placeholders as `:name`; one name may stand in several places, as `:up_to` does, and
  // is still bound once.
  QString sql;
  // The names carry their leading colon, exactly as the text writes them.
  std::vector<std::pair<QString, QVariant>> values;
};

// Prepares, binds and runs in that order, stopping at the first failure. The query stays the
// caller's, so rows and the affected count are read from it afterwards.
Done Exec(QSqlQuery& query, const QString& doing, const Bound& bound) {
  if (!query.prepare(bound.sql)) return Failed(doing, query);
  for (const auto& [name, value] : bound.values) query.bindValue(name, value);
  if (!query.exec()) return Failed(doing, query);
  return {};
}

// For an aggregate such as MAX, which gives one row even when nothing matches. No row at all is
// therefore a failure, while a NULL value means there is none and comes back as a null string.
Expected<QString> Latest(QSqlDatabase& database, const QString& doing, const Bound& bound) {
  QSqlQuery query(database);
  if (const Done done = Exec(query, doing, bound); !done) return done.error();
  if (!query.next()) return Failed(doing, query);
  return query.value(0).isNull() ? QString() : query.value(0).toString();
}

// HoldAt reads these by position, so the order here and its offsets change together. The statement
// must alias jig_holds as `h`.
const char* const kHoldColumns =
    "h.id, h.jig, h.kind, h.run_id, h.channel, h.measured, h.module, h.fault_kind, h.fails, "
    "h.station, h.at_utc";

// `first` is where `h.id` stands in the row: 0 when the hold is read alone, 6 when six other
// columns come before it, which puts `h.at_utc` at 16.
JigHold HoldAt(const QSqlQuery& query, int first) {
  JigHold hold;
  hold.id = query.value(first).toString();
  hold.jig = query.value(first + 1).toString();
  // A kind that HoldKindNamed does not know is read as a warning.
  hold.kind = HoldKindNamed(query.value(first + 2).toString()).value_or(HoldKind::kWarning);
  hold.run_id = query.value(first + 3).toString();
  hold.channel = query.value(first + 4).toInt();
  // The empty text KeepHold writes for no measured module names none, so the field is left without
  // a value.
  hold.measured = record::Named<record::Measured>(query.value(first + 5).toString().toStdString());
  hold.module = query.value(first + 6).toString();
  hold.fault_kind = query.value(first + 7).toString();
  hold.fails = query.value(first + 8).toInt();
  hold.station = query.value(first + 9).toString();
  hold.at_utc = query.value(first + 10).toString();
  return hold;
}

// Runs up to and including `up_to` in run order (by start, then id), as `r`.
QString UpTo() {
  // The id breaks ties between runs started at the same moment: with runs a and b both at 10:00,
  // up to a takes a and leaves b. The outer brackets let callers join this with AND. An `up_to`
  // that is not in runs makes the subqueries NULL, and no run matches.
  return "(r.started_utc < (SELECT started_utc FROM runs WHERE id = :up_to) OR "
         "(r.started_utc = (SELECT started_utc FROM runs WHERE id = :up_to) AND r.id <= :up_to))";
}

// The attempts `runs` names (id, outcome, serials and which were attempts, in its order),
// with their faults.
Expected<std::vector<JigAttempt>> AttemptsOf(QSqlDatabase& database, const QString& doing,
                                             const Bound& runs) {
  // Expects the six columns of kAttemptColumns, in that order.
  QSqlQuery query(database);
  query.setForwardOnly(true);
  if (const Done done = Exec(query, doing, runs); !done) return done.error();
  std::vector<JigAttempt> attempts;
  // From a run's id to its place in `attempts`. A place stays right while the vector grows, where
  // a pointer would not.
  std::map<QString, std::size_t> by_id;
  while (query.next()) {
    JigAttempt attempt;
    attempt.run_id = query.value(0).toString();
    // An outcome that cannot be read counts as an ERROR, not as a PASS or a FAIL.
    attempt.outcome =
        record::Named<Outcome>(query.value(1).toString().toStdString()).value_or(Outcome::kError);
    // The two flags are independent, so a run that was an attempt at both modules gives two units,
    // the alarm side first.
    if (query.value(4).toInt() == 1)
      attempt.units.push_back({Side::kAlarm, query.value(2).toString()});
    if (query.value(5).toInt() == 1)
      attempt.units.push_back({Side::kRelay, query.value(3).toString()});
    // Taken before the push, when the size is still the place this attempt will get.
    by_id[attempt.run_id] = attempts.size();
    attempts.push_back(std::move(attempt));
  }
  // next() is false both at the end and on an error; only lastError tells a full list from one cut
  // short.
  if (query.lastError().isValid()) return Failed(doing, query);
  // With no runs the IN list below would be empty, and there are no faults to look for.
  if (attempts.empty()) return attempts;
  // Their faults in one look-up: a few runs, each found by the faults' key.
  Bound faults{"SELECT run_id, kind, channel, other FROM faults WHERE run_id IN (", {}};
  // One placeholder per run: two attempts give `IN (:run0, :run1)`.
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    const QString name = QString(":run%1").arg(i);
    faults.sql += (i == 0 ? "" : ", ") + name;
    faults.values.push_back({name, attempts[i].run_id});
  }
  // Rows come in order of run id, not in the order of `attempts`, so each is placed through by_id;
  // the ordinal keeps a run's own faults in order.
  faults.sql += ") ORDER BY run_id, ordinal";
  QSqlQuery named(database);
  named.setForwardOnly(true);
  if (const Done done = Exec(named, doing, faults); !done) return done.error();
  while (named.next()) {
    // The look-up finds the run, since only ids put in by_id above were asked for.
    JigAttempt& attempt = attempts[by_id[named.value(0).toString()]];
    const QString kind = named.value(1).toString();
    // A fault between two channels becomes two entries of the same kind: channel 3 with other 5
    // gives 3 and 5. Other at 0 or NULL adds nothing more.
    attempt.faults.push_back({kind, named.value(2).toInt()});
    if (const int other = named.value(3).toInt(); other > 0)
      attempt.faults.push_back({kind, other});
  }
  if (named.lastError().isValid()) return Failed(doing, named);
  return attempts;
}

// AttemptsOf reads these by position, and UpTo relies on the alias `r`. The closing space lets a
// WHERE follow directly.
const char* const kAttemptColumns =
    "SELECT r.id, r.outcome, r.alarm_serial, r.relay_serial, r.alarm_attempt, r.relay_attempt "
    "FROM runs r ";

}  // namespace

// These texts are stored in jig_holds and read back by HoldKindNamed, so changing one changes how
// rows already kept are read.
const char* Name(HoldKind kind) {
  return kind == HoldKind::kWarning ? "warning" : "alike fails";
}

// Compares with Name itself, so the two cannot differ in spelling. A new kind has to be added to
// this list as well as to Name.
std::optional<HoldKind> HoldKindNamed(const QString& name) {
  for (const HoldKind kind : {HoldKind::kWarning, HoldKind::kAlikeFails}) {
    if (name == Name(kind)) return kind;
  }
  return std::nullopt;
}

// Four separate reads; the first that fails returns its error, and no half-filled facts are given
// out.
Expected<JigFacts> JigFactsOf(QSqlDatabase& database, const QString& jig) {
  JigFacts facts;
  {
    QSqlQuery query(database);
    const QString doing = "cannot read the jig's holds";
    // The times compare as text. Of two holds at the same time the one with the greater id is
    // taken, so the answer does not depend on the order of the rows.
    if (const Done done = Exec(query, doing,
                               {QString("SELECT ") + kHoldColumns +
                                    " FROM jig_holds h WHERE h.jig = :jig"
                                    " ORDER BY h.at_utc DESC, h.id DESC LIMIT 1",
                                {{":jig", jig}}});
        !done) {
      return done.error();
    }
    // No row is no error: the jig was never held, and latest_hold stays empty.
    if (query.next()) facts.latest_hold = HoldAt(query, 0);
    if (query.lastError().isValid()) return Failed(doing, query);
  }
  const auto release =
      Latest(database, "cannot read the jig's releases",
             {"SELECT MAX(at_utc) FROM jig_releases WHERE jig = :jig", {{":jig", jig}}});
  if (!release) return release.error();
  facts.latest_release_utc = *release;
  // Marks of either kind count, a service as much as a replaced module.
  const auto mark = Latest(database, "cannot read the jig's marks",
                           {"SELECT MAX(at_utc) FROM jig_marks WHERE jig = :jig", {{":jig", jig}}});
  if (!mark) return mark.error();
  facts.latest_mark_utc = *mark;
  // The outcome is the program's own constant, written as the index over the passing
  // reference runs names it.
  const auto pass = Latest(database, "cannot read the jig's reference runs",
                           {"SELECT MAX(started_utc) FROM runs WHERE jig = :jig AND "
                            "reference = 1 AND outcome = 'PASS'",
                            {{":jig", jig}}});
  if (!pass) return pass.error();
  facts.latest_reference_pass_utc = *pass;
  return facts;
}

namespace {

// One suspect FAIL added within the caller's transaction; one named already is left as it
// is. Whether it was added.
Expected<bool> AddSuspectIn(QSqlDatabase& database, const SuspectFail& suspect) {
  // The key is the run and the side, so one run can have both its units named, each once. On a
  // conflict the row keeps its first hold_id.
  QSqlQuery add(database);
  if (const Done done =
          Exec(add, "cannot name the jig's FAILs suspect",
               {"INSERT INTO suspect_fails (run_id, side, serial, hold_id) VALUES (:run_id, "
                ":side, :serial, :hold_id) ON CONFLICT (run_id, side) DO NOTHING",
                {{":run_id", suspect.run_id},
                 {":side", SideName(suspect.side)},
                 {":serial", suspect.serial},
                 {":hold_id", suspect.hold_id}}});
      !done) {
    return done.error();
  }
  // Nothing is affected when the row was there already, which is how KeepHold knows not to queue
  // it again.
  return add.numRowsAffected() > 0;
}

}  // namespace

// When the hold is there already, its FAILs are still gone through, and any not yet named are
// added and queued.
Done KeepHold(QSqlDatabase& database, const JigHold& hold, const std::vector<SuspectFail>& suspects,
              ForLine for_line) {
  // Nothing has begun if this fails, so there is nothing to roll back.
  if (const Done begun = BeginWriting(database, "cannot begin keeping the jig's hold"); !begun) {
    return begun;
  }
  // Each failure from here to the commit must leave through this, or the transaction would stay
  // open on the connection.
  const auto rollback = [&database](Error why) -> Done {
    database.rollback();
    return why;
  };
  const bool queue = for_line == ForLine::kQueue;
  QSqlQuery insert(database);
  if (const Done done =
          Exec(insert, "cannot keep the jig's hold",
               {"INSERT INTO jig_holds (id, jig, kind, run_id, channel, measured, module, "
                "fault_kind, fails, station, at_utc) VALUES (:id, :jig, :kind, :run_id, "
                ":channel, :measured, :module, :fault_kind, :fails, :station, :at_utc) "
                "ON CONFLICT (id) DO NOTHING",
                {{":id", hold.id},
                 {":jig", hold.jig},
                 {":kind", Name(hold.kind)},
                 {":run_id", hold.run_id},
                 {":channel", hold.channel},
                 // None given is the empty text, never NULL.
                 {":measured", hold.measured ? QString(record::Name(*hold.measured)) : QString("")},
                 {":module", hold.module.isNull() ? QString("") : hold.module},
                 {":fault_kind", hold.fault_kind.isNull() ? QString("") : hold.fault_kind},
                 {":fails", hold.fails},
                 {":station", hold.station.isNull() ? QString("") : hold.station},
                 {":at_utc", hold.at_utc}}});
      !done) {
    return rollback(done.error());
  }
  // The hold before the FAILs it names, in the queue as in the store.
  if (queue && insert.numRowsAffected() > 0) {
    // Queued under the hold's own id, with the whole row as JSON. If queueing fails the hold goes
    // too, so the store never keeps one that the line would not hear of.
    if (const Done queued = Queue(database, QueuedKind::kJigHold, hold.id, JsonOf(hold)); !queued) {
      return rollback(queued.error());
    }
  }
  for (const SuspectFail& suspect : suspects) {
    // A FAIL an earlier hold named already keeps that hold's name.
    const auto added = AddSuspectIn(database, suspect);
    // Takes back the hold and the FAILs added before this one, along with their queue entries.
    if (!added) return rollback(added.error());
    if (queue && *added) {
      if (const Done queued =
              Queue(database, QueuedKind::kSuspectFail, QueuedIdOf(suspect), JsonOf(suspect));
          !queued) {
        return rollback(queued.error());
      }
    }
  }
  // Only a successful commit makes the hold kept; its result is the caller's.
  return Commit(database, "cannot commit the jig's hold");
}

// A single statement with no transaction or queueing of its own. Whether the row was new is
// dropped: a FAIL named before is a success too.
Done AddSuspectFail(QSqlDatabase& database, const SuspectFail& suspect) {
  const auto added = AddSuspectIn(database, suspect);
  if (!added) return added.error();
  return {};
}

// The same steps as KeepHold for a single row: begin, insert, queue if new, commit.
Done AddRelease(QSqlDatabase& database, const JigRelease& release, ForLine for_line) {
  if (const Done begun = BeginWriting(database, "cannot begin keeping the jig's release"); !begun) {
    return begun;
  }
  const auto rollback = [&database](Error why) -> Done {
    database.rollback();
    return why;
  };
  // A null station is bound as the empty text, because a null string would be bound as NULL.
  QSqlQuery insert(database);
  if (const Done done =
          Exec(insert, "cannot keep the jig's release",
               {"INSERT INTO jig_releases (id, jig, operator_name, reason, station, at_utc) "
                "VALUES (:id, :jig, :operator_name, :reason, :station, :at_utc) "
                "ON CONFLICT (id) DO NOTHING",
                {{":id", release.id},
                 {":jig", release.jig},
                 {":operator_name", release.operator_name},
                 {":reason", release.reason},
                 {":station", release.station.isNull() ? QString("") : release.station},
                 {":at_utc", release.at_utc}}});
      !done) {
    return rollback(done.error());
  }
  // A release given a second time affects no row, so it is not queued twice.
  if (for_line == ForLine::kQueue && insert.numRowsAffected() > 0) {
    if (const Done queued = Queue(database, QueuedKind::kJigRelease, release.id, JsonOf(release));
        !queued) {
      return rollback(queued.error());
    }
  }
  return Commit(database, "cannot commit the jig's release");
}

// A run started exactly at `after` is left out. A null `after` is bound as the empty text, which
// sorts before any time; as NULL it would match no run. The limit counts only rows that pass the
// conditions, so an ERROR between two FAILs does not use up a place.
Expected<std::vector<JigAttempt>> LatestAttemptsOn(QSqlDatabase& database, const QString& jig,
                                                   const QString& after, const QString& up_to,
                                                   int count) {
  // Newest first by the index over the jig's runs; the ERRORs and aborted runs among them are
  // read past, and are few.
  return AttemptsOf(database, "cannot read the jig's latest attempts",
                    {QString(kAttemptColumns) +
                         "WHERE r.jig = :jig AND r.started_utc > :after AND "
                         "(r.alarm_attempt = 1 OR r.relay_attempt = 1) AND "
                         "r.outcome IN ('PASS', 'FAIL') AND " +
                         UpTo() + " ORDER BY r.started_utc DESC, r.id DESC LIMIT :count",
                     {{":jig", jig},
                      {":after", after.isNull() ? QString("") : after},
                      {":up_to", up_to},
                      {":count", count}}});
}

// Both ends are included, with ties on the start settled by id as in UpTo. EXISTS, unlike a join,
// gives a run once even when several of its faults touch the channel, whether as channel or as
// other. The attempts returned carry all their faults, not just those on this channel.
Expected<std::vector<JigAttempt>> FailsOnChannel(QSqlDatabase& database, const QString& jig,
                                                 int channel, const QString& from,
                                                 const QString& up_to) {
  return AttemptsOf(
      database, "cannot read the jig's FAILs on the channel",
      {QString(kAttemptColumns) +
           "WHERE r.jig = :jig AND (r.alarm_attempt = 1 OR r.relay_attempt = 1) AND "
           "r.outcome = 'FAIL' AND "
           "(r.started_utc > (SELECT started_utc FROM runs WHERE id = :from) OR "
           "(r.started_utc = (SELECT started_utc FROM runs WHERE id = :from) AND r.id >= :from)) "
           "AND " +
           UpTo() +
           " AND EXISTS (SELECT 1 FROM faults f WHERE f.run_id = r.id AND "
           "(f.channel = :channel OR f.other = :channel)) ORDER BY r.started_utc, r.id",
       {{":jig", jig}, {":from", from}, {":up_to", up_to}, {":channel", channel}}});
}

// The side is part of the unit's identity here: the same serial on the other side is counted
// apart.
Expected<int> SuspectFailsOf(QSqlDatabase& database, const QString& serial, record::Side side) {
  QSqlQuery query(database);
  const QString doing = "cannot read the unit's suspect FAILs";
  if (const Done done = Exec(query, doing,
                             {"SELECT COUNT(*) FROM suspect_fails WHERE serial = :serial AND "
                              "side = :side",
                              {{":serial", serial}, {":side", SideName(side)}}});
      !done) {
    return done.error();
  }
  // COUNT gives a row even for zero, so a missing row is a failure and not a count of none.
  if (!query.next()) return Failed(doing, query);
  return query.value(0).toInt();
}

// A run with both units named counts 2, and is suspect just the same.
Expected<bool> IsSuspect(QSqlDatabase& database, const QString& run_id) {
  QSqlQuery query(database);
  const QString doing = "cannot read whether the run is suspect";
  if (const Done done = Exec(
          query, doing,
          {"SELECT COUNT(*) FROM suspect_fails WHERE run_id = :run_id", {{":run_id", run_id}}});
      !done) {
    return done.error();
  }
  if (!query.next()) return Failed(doing, query);
  return query.value(0).toInt() > 0;
}

// The joins are inner ones, so a row needs its unit, its run and its hold. A run with both units
// suspect gives two rows, one for each side.
Expected<std::vector<SuspectToRetest>> SuspectsToRetest(QSqlDatabase& database) {
  QSqlQuery query(database);
  query.setForwardOnly(true);
  const QString doing = "cannot read the suspect units";
  // A later attempt at the unit makes it the unit's latest: it is off the list.
  if (const Done done =
          Exec(query, doing,
               {QString("SELECT s.serial, s.side, s.run_id, r.started_local, r.station, "
                        "COALESCE(r.jig, ''), ") +
                    kHoldColumns +
                    " FROM suspect_fails s JOIN units u ON u.serial = s.serial AND u.side = s.side"
                    " AND u.latest_run_id = s.run_id JOIN runs r ON r.id = s.run_id"
                    " JOIN jig_holds h ON h.id = s.hold_id ORDER BY r.started_utc, r.id, s.side",
                {}});
      !done) {
    return done.error();
  }
  std::vector<SuspectToRetest> out;
  while (query.next()) {
    SuspectToRetest row;
    row.serial = query.value(0).toString();
    // Any text other than the relay side's name is read as the alarm side.
    row.side = query.value(1).toString() == SideName(Side::kRelay) ? Side::kRelay : Side::kAlarm;
    row.run_id = query.value(2).toString();
    row.started_local = query.value(3).toString();
    row.station = query.value(4).toString();
    row.jig = query.value(5).toString();
    // Six columns of the suspect and its run come first, so the hold's start at 6; a column added
    // before them moves this number.
    row.hold = HoldAt(query, 6);
    out.push_back(std::move(row));
  }
  // Without this a read that broke off would pass for a shorter list, and units due a retest would
  // be missing from it.
  if (query.lastError().isValid()) return Failed(doing, query);
  return out;
}

}  // namespace kovit::store
