/*
 * Reads rows of the runs table into summaries, either for one serial or for the newest few. Both
 * queries append their own clauses to one shared column list, and one reader executes them and
 * picks the values by position, so the list and those positions must change together. A query that
 * cannot be prepared or executed comes back as an error, not as an empty list.
 */
#include "store/run_history.h"

#include <QSqlQuery>
#include <QVariant>

#include "store/sql.h"

namespace kovit::store {

namespace {

using record::Outcome;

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
    // An outcome text that names no Outcome counts as kError in the facts, while run.outcome keeps
    // the text as stored.
    run.facts.outcome = record::Named<Outcome>(run.outcome.toStdString()).value_or(Outcome::kError);
    run.facts.wrote_to_ports = query.value(9).toInt() != 0;
    runs.push_back(run);
  }
  return runs;
}

// The trailing space matters: callers append WHERE or ORDER BY directly.
constexpr const char* kSummaryColumns =
    "SELECT id, alarm_serial, relay_serial, station, outcome, started_local, record_path, "
    "known_good, reference, wrote_to_ports FROM runs ";

}  // namespace

// The alarm side is compared first, so a serial on both sides gives kAlarm.
std::optional<record::Side> SideOf(const RunSummary& run, const QString& serial) {
  if (run.alarm_serial == serial) return record::Side::kAlarm;
  if (run.relay_serial == serial) return record::Side::kRelay;
  return std::nullopt;
}

Expected<std::vector<RunSummary>> HistoryOf(QSqlDatabase& database, const QString& serial) {
  QSqlQuery query(database);
  if (!query.prepare(QString(kSummaryColumns) +
                     "WHERE alarm_serial = :serial OR relay_serial = :serial "
                     "ORDER BY started_utc DESC")) {
    return Failed("cannot read the runs", query);
  }
  // One bind by name fills both places where :serial stands.
  query.bindValue(":serial", serial);
  return Summaries(query);
}

Expected<std::vector<RunSummary>> LatestRuns(QSqlDatabase& database, int count) {
  QSqlQuery query(database);
  if (!query.prepare(QString(kSummaryColumns) + "ORDER BY started_utc DESC LIMIT :count")) {
    return Failed("cannot read the runs", query);
  }
  query.bindValue(":count", count);
  return Summaries(query);
}

}  // namespace kovit::store
