/*
 * Keeps the marks and warnings of jigs, and cuts from the kept runs the series that a jig's health
 * is judged by after one run. JigSeriesAt reads that run first, takes the latest mark before it as
 * the start of the series, then reads each channel's first and last settle times and counts the
 * runs through the module and on the jig. Its conditions are built as Where, text and named values
 * together, and Prepared binds them. The two writers each use one transaction, skip a row that is
 * there already, and queue for the line, in that same transaction, only what they added.
 */
#include "store/jig_health.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <algorithm>

#include "protocol/module_protocol.h"
#include "store/channel_settles.h"
#include "store/jig_records.h"
#include "store/jig_series.h"
#include "store/sql.h"

namespace kovit::store {

namespace {

// Written for the alias r, so a statement that uses it must call its runs r.
constexpr const char* kTested = "r.outcome IN ('PASS', 'FAIL')";

// A condition on the runs `r` and the values it binds, by their names.
struct Where {
  // Parts are joined by AND with no brackets put around them, so a part that holds an OR must
  // bring its own.
  QString sql;
  // The names keep their colon, as they stand in the statement, because Names looks for them in
  // its text.
  std::vector<std::pair<QString, QVariant>> values;

  // Changes this condition in place and returns it, so that calls chain. The text must not be
  // empty by then, or it would begin with AND.
  Where& And(const Where& more) {
    sql += " AND " + more.sql;
    values.insert(values.end(), more.values.begin(), more.values.end());
    return *this;
  }
};

// Whether the statement names the placeholder (":alarm", not ":alarms").
bool Names(const QString& sql, const QString& name) {
  // Looking for ":alarm" in "a = :alarms AND b = :alarm", the first hit is followed by an s and is
  // passed over; the second ends the text and counts.
  for (qsizetype at = sql.indexOf(name); at >= 0; at = sql.indexOf(name, at + 1)) {
    const qsizetype after = at + name.size();
    if (after == sql.size() || !(sql[after].isLetterOrNumber() || sql[after] == '_')) return true;
  }
  return false;
}

// Leaves the query executed and before its first row, for the caller to step through.
Done Prepared(QSqlQuery& query, const QString& doing, const QString& sql, const Where& where) {
  if (!query.prepare(sql)) return Failed(doing, query);
  // A series through one module binds the serial of the other side too: only what it names.
  for (const auto& [name, value] : where.values) {
    if (Names(sql, name)) query.bindValue(name, value);
  }
  if (!query.exec()) return Failed(doing, query);
  return {};
}

// The latest of a jig's marks before a time, of one kind or any; empty when it has none.
Expected<QString> LatestMark(QSqlDatabase& database, const QString& jig, const QString& before,
                             std::optional<JigMarkKind> kind) {
  // The times are compared as text, so marks and runs must write them in one format that sorts in
  // time order. A mark at exactly `before` is not counted.
  QSqlQuery query(database);
  Where where{"jig = :jig AND at_utc < :before", {{":jig", jig}, {":before", before}}};
  if (kind) where.And({"kind = :kind", {{":kind", QString(Name(*kind))}}});
  if (const Done done = Prepared(query, "cannot read the jig's marks",
                                 "SELECT MAX(at_utc) FROM jig_marks WHERE " + where.sql, where);
      !done) {
    return done.error();
  }
  // MAX without GROUP BY gives one row even when no mark matches, so having no row at all is a
  // failure.
  if (!query.next()) return Failed("cannot read the jig's marks", query);
  // No mark is the empty text, before every time (a NULL would compare with none).
  return query.value(0).isNull() ? QString("") : query.value(0).toString();
}

Expected<std::map<QString, qint64>> RunsPerPatterns(QSqlDatabase& database, const Where& where) {
  QSqlQuery query(database);
  query.setForwardOnly(true);
  const QString doing = "cannot count the runs the jig's operations come from";
  if (const Done done = Prepared(
          query, doing,
          "SELECT r.patterns, COUNT(*) FROM runs r WHERE " + where.sql + " GROUP BY r.patterns",
          where);
      !done) {
    return done.error();
  }
  std::map<QString, qint64> runs;
  while (query.next()) runs[query.value(0).toString()] = query.value(1).toLongLong();
  // next() returns false at the end and on a failure alike; without this check a count broken off
  // halfway would pass for a whole one.
  if (query.lastError().isValid()) return Failed(doing, query);
  return runs;
}

// One channel's points in the series, `count` of them from its start or (`newest_first`)
// from its end, their runs added to `runs`.
Expected<std::vector<SeriesPoint>> PointsOf(QSqlDatabase& database, const Where& series,
                                            int channel, int count, bool newest_first,
                                            std::vector<SeriesRun>& runs) {
  // The id settles the order of runs started at the same time, so both directions walk one and the
  // same sequence. JigSeriesAt relies on this when it drops the points that both ends hold.
  const QString order = newest_first ? "r.started_utc DESC, r.id DESC" : "r.started_utc, r.id";
  QSqlQuery query(database);
  query.setForwardOnly(true);
  Where where = series;
  where.values.push_back({":channel", channel});
  where.values.push_back({":count", count});
  if (const Done done =
          Prepared(query, "cannot read the jig's settle times",
                   "SELECT c.earliest_ms, r.resolution_ms, r.started_utc, r.id FROM runs r"
                   " JOIN channel_settles c ON c.run_id = r.id AND c.channel = :channel WHERE " +
                       series.sql + " AND c.earliest_ms IS NOT NULL AND " + IsSettleTimeSql("c") +
                       " ORDER BY " + order + " LIMIT :count",
                   where);
      !done) {
    return done.error();
  }
  std::vector<SeriesPoint> points;
  while (query.next()) {
    // The index of the run pushed just below, so the point must be added first: with 25 runs held
    // already, it gets 25 and its run becomes the 26th.
    points.push_back({query.value(0).toDouble(), static_cast<std::uint32_t>(runs.size()), false});
    runs.push_back({RunOrder(query.value(2).toString(), query.value(3).toString()),
                    query.value(1).toDouble()});
  }
  if (query.lastError().isValid()) return Failed("cannot read the jig's settle times", query);
  // Read from the newest so that LIMIT keeps the last ones, then turned to run forward in time.
  // The runs stay in the order they were read; each point still finds its own by index.
  if (newest_first) std::reverse(points.begin(), points.end());
  return points;
}

// A jig's runs: "jig = :jig", or those that named none.
Where OnJig(const QString& jig) {
  // A run without a jig may hold NULL or the empty text, and an equals sign alone would miss the
  // NULL ones.
  if (jig.isEmpty()) return {"(r.jig IS NULL OR r.jig = '')", {}};
  return {"r.jig = :jig", {{":jig", jig}}};
}

// The runs through the module whose relays a series' times come from: the known-good
// module's, or the reference pair's relay module's, on any jig.
Where ThroughTheModule(record::Measured measured) {
  // Names a placeholder but brings no value for it: the caller must add the serials, as
  // JigSeriesAt does.
  return measured == record::Measured::kKnownGoodAlarm ? Where{"r.alarm_serial = :alarm", {}}
                                                       : Where{"r.relay_serial = :relay", {}};
}

}  // namespace

const char* Name(JigMarkKind kind) {
  // These words are what the kind column holds and what LatestMark compares with, so changing one
  // would leave the rows already kept unfound.
  return kind == JigMarkKind::kJigServiced ? "jig serviced" : "known-good module replaced";
}

Done AddJigMark(QSqlDatabase& database, const JigMark& mark, ForLine for_line) {
  JigMark added = mark;
  // A mark that brings its own id can be added again without becoming a second row; one without an
  // id is new each time.
  if (added.id.isEmpty()) added.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // None given is the empty text, never NULL.
  if (added.module.isNull()) added.module = "";
  if (added.station.isNull()) added.station = "";
  const QString doing = "cannot mark the jig";
  if (const Done begun = BeginWriting(database, doing); !begun) return begun;
  // The error is built as the argument, before the rollback runs, so it still tells of the
  // statement that failed.
  const auto rollback = [&database](Error why) -> Done {
    database.rollback();
    return why;
  };
  QSqlQuery query(database);
  if (!query.prepare("INSERT INTO jig_marks (id, jig, kind, module, station, at_utc)"
                     " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO NOTHING")) {
    return rollback(Failed(doing, query));
  }
  for (const QVariant& value : QVariantList{added.id, added.jig, QString(Name(added.kind)),
                                            added.module, added.station, added.at_utc}) {
    query.addBindValue(value);
  }
  if (!query.exec()) return rollback(Failed(doing, query));
  // No row is affected when the id was there already, and then nothing is queued. A failed
  // queueing undoes the insert too, so a mark is never kept without its place in the queue.
  if (for_line == ForLine::kQueue && query.numRowsAffected() > 0) {
    if (const Done queued = Queue(database, QueuedKind::kJigMark, added.id, JsonOf(added));
        !queued) {
      return rollback(queued.error());
    }
  }
  return Commit(database, "cannot commit the jig's mark");
}

Expected<std::map<QString, std::vector<QString>>> JigMarkTimes(QSqlDatabase& database) {
  QSqlQuery query(database);
  query.setForwardOnly(true);
  const QString doing = "cannot read the jigs' marks";
  // The order carries over into the lists: each jig's times go from oldest to newest, with both
  // kinds of mark mixed.
  if (!query.exec("SELECT jig, at_utc FROM jig_marks ORDER BY jig, at_utc")) {
    return Failed(doing, query);
  }
  std::map<QString, std::vector<QString>> marks;
  while (query.next()) marks[query.value(0).toString()].push_back(query.value(1).toString());
  if (query.lastError().isValid()) return Failed(doing, query);
  return marks;
}

// Gives an empty optional, not an error, for a run that says nothing about the jig; a run that is
// not in the store is an error.
Expected<std::optional<JigSeriesCut>> JigSeriesAt(QSqlDatabase& database, const QString& run_id,
                                                  int baseline, int recent) {
  QSqlQuery run(database);
  const QString doing = "cannot read the run the jig's health is judged after";
  // The columns are read back by position below, so one added or moved here shifts those numbers.
  if (!run.prepare("SELECT COALESCE(r.jig, ''), " + MeasuredSql("r") + ", " + ModuleSql("r") +
                   ", r.alarm_serial, r.relay_serial, r.settle_limit_ms, r.patterns, r.outcome,"
                   " r.started_utc FROM runs r WHERE r.id = :id")) {
    return Failed(doing, run);
  }
  run.bindValue(":id", run_id);
  if (!run.exec()) return Failed(doing, run);
  if (!run.next()) {
    if (run.lastError().isValid()) return Failed(doing, run);
    return Error{QString("%1: no run %2 in the store").arg(doing, run_id)};
  }
  const auto measured = record::Named<record::Measured>(run.value(1).toString().toStdString());
  const QString outcome = run.value(7).toString();
  // A pair's run is no measure of the jig, and an ERROR's times are the station's.
  if (!measured || !record::OfTheJig(*measured) || (outcome != "PASS" && outcome != "FAIL")) {
    return std::optional<JigSeriesCut>();
  }
  JigSeriesCut cut;
  cut.jig = run.value(0).toString();
  cut.measured = *measured;
  cut.module = run.value(2).toString();
  cut.settle_limit_ms = run.value(5).toInt();
  cut.patterns = run.value(6).toString();
  const QString started = run.value(8).toString();
  // Only carries the two serials, and its text stays empty; the conditions that take its values
  // name the one they need.
  const Where modules{"",
                      {{":alarm", run.value(3).toString()}, {":relay", run.value(4).toString()}}};

  // As the run left the jig: its runs up to it, whatever came after.
  const Where up_to{"(r.started_utc < :started OR (r.started_utc = :started AND r.id <= :run))",
                    {{":started", started}, {":run", run_id}}};
  // A mark of either kind starts the series afresh. With no mark it is the empty text, and the
  // series reaches back to the first kept run.
  const auto since = LatestMark(database, cut.jig, started, std::nullopt);
  if (!since) return since.error();
  Where series{*SeriesRunsSql(cut.measured, "r"), modules.values};
  series.And(OnJig(cut.jig))
      .And({"r.settle_limit_ms = :limit AND r.patterns = :patterns AND r.started_utc > :since",
            {{":limit", cut.settle_limit_ms}, {":patterns", cut.patterns}, {":since", *since}}})
      .And({kTested, {}})
      .And(up_to);

  for (int channel = 1; channel <= protocol::kChannels; ++channel) {
    // Each channel has a list of runs of its own, filled by both reads below, so the indexes in
    // its points hold for that list alone.
    auto runs = std::make_shared<std::vector<SeriesRun>>();
    auto first = PointsOf(database, series, channel, baseline, false, *runs);
    if (!first) return first.error();
    // A channel without a settle time in the series is left out, so cut.channels may hold fewer
    // than eight: go by the channel's number, not its place.
    if (first->empty()) continue;
    auto last = PointsOf(database, series, channel, recent, true, *runs);
    if (!last) return last.error();
    // The last points that the first ones do not hold already.
    const RunOrder end = (*runs)[first->back().run].order;
    for (const SeriesPoint& p : *last) {
      if (end < (*runs)[p.run].order) first->push_back(p);
    }
    cut.channels.push_back({cut.measured,
                            cut.jig,
                            cut.module,
                            {},
                            {},
                            cut.settle_limit_ms,
                            cut.patterns,
                            channel,
                            std::move(*first),
                            std::move(runs)});
  }

  // No mark limits this count, nor do the settle limit and patterns of the series: it takes in
  // every tested run through the module up to this one.
  Where module_runs = ThroughTheModule(cut.measured);
  module_runs.values = modules.values;
  module_runs.And({kTested, {}}).And(up_to);
  auto module_counts = RunsPerPatterns(database, module_runs);
  if (!module_counts) return module_counts.error();
  cut.module_runs = std::move(*module_counts);
  // Only a service starts the jig's own count again. Replacing the known-good module starts a new
  // series above but leaves this count running.
  const auto serviced = LatestMark(database, cut.jig, started, JigMarkKind::kJigServiced);
  if (!serviced) return serviced.error();
  Where jig_runs = OnJig(cut.jig);
  jig_runs.And({"r.started_utc > :serviced", {{":serviced", *serviced}}})
      .And({kTested, {}})
      .And(up_to);
  auto jig_counts = RunsPerPatterns(database, jig_runs);
  if (!jig_counts) return jig_counts.error();
  cut.jig_runs = std::move(*jig_counts);
  return std::optional<JigSeriesCut>(std::move(cut));
}

Done KeepJigWarnings(QSqlDatabase& database, const std::vector<JigWarningRow>& warnings,
                     ForLine for_line) {
  // Returns before a transaction is begun, so a run without warnings does not write at all.
  if (warnings.empty()) return {};
  // All the warnings go in together: if the third fails, the first two are undone with it.
  if (const Done begun = BeginWriting(database, "cannot begin keeping the jig's warnings");
      !begun) {
    return begun;
  }
  const auto rollback = [&database](Error why) -> Done {
    database.rollback();
    return why;
  };
  const QString doing = "cannot keep the jig's warning with its run";
  for (const JigWarningRow& w : warnings) {
    QSqlQuery insert(database);
    // A run keeps one warning a channel, the first to come. A later one for the same channel is
    // dropped, even if its rule or figures differ.
    if (!insert.prepare("INSERT INTO jig_warnings (run_id, channel, jig, measured, module, rule,"
                        " centre_ms, sigma_ms, median_ms, threshold_ms, module_operations,"
                        " jig_operations) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                        " ON CONFLICT (run_id, channel) DO NOTHING")) {
      return rollback(Failed(doing, insert));
    }
    // Bound by position, so this list must keep the order of the columns named above.
    for (const QVariant& value : QVariantList{
             w.run_id, w.channel, w.jig, record::Name(w.measured), w.module, w.rule, w.centre_ms,
             w.sigma_ms, w.median_ms, w.threshold_ms, w.module_operations, w.jig_operations}) {
      insert.addBindValue(value);
    }
    if (!insert.exec()) return rollback(Failed(doing, insert));
    // One kept already is neither kept nor queued again.
    if (for_line == ForLine::kQueue && insert.numRowsAffected() > 0) {
      if (const Done queued = Queue(database, QueuedKind::kJigWarning, QueuedIdOf(w), JsonOf(w));
          !queued) {
        return rollback(queued.error());
      }
    }
  }
  return Commit(database, "cannot commit the jig's warnings");
}

// A run without warnings, or one the store does not know, gives an empty list, not an error.
Expected<std::vector<JigWarningRow>> JigWarningsOf(QSqlDatabase& database, const QString& run_id) {
  QSqlQuery query(database);
  query.setForwardOnly(true);
  const QString doing = "cannot read the jig's warnings of the run";
  if (!query.prepare("SELECT run_id, channel, jig, measured, module, rule, centre_ms, sigma_ms,"
                     " median_ms, threshold_ms, module_operations, jig_operations"
                     " FROM jig_warnings WHERE run_id = ? ORDER BY channel")) {
    return Failed(doing, query);
  }
  query.addBindValue(run_id);
  if (!query.exec()) return Failed(doing, query);
  std::vector<JigWarningRow> rows;
  while (query.next()) {
    // A measured name that is not known is read as the reference pair, so one such row does not
    // fail the whole list.
    rows.push_back({query.value(0).toString(), query.value(1).toInt(), query.value(2).toString(),
                    record::Named<record::Measured>(query.value(3).toString().toStdString())
                        .value_or(record::Measured::kReference),
                    query.value(4).toString(), query.value(5).toString(), query.value(6).toDouble(),
                    query.value(7).toDouble(), query.value(8).toDouble(), query.value(9).toDouble(),
                    query.value(10).toLongLong(), query.value(11).toLongLong()});
  }
  if (query.lastError().isValid()) return Failed(doing, query);
  return rows;
}

}  // namespace kovit::store
