#include "store/channel_faults.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "protocol/module_protocol.h"
#include "record/run_result.h"
#include "store/sql.h"
#include "store/units.h"

namespace kovit::store {

using record::Outcome;

Expected<std::vector<ChannelMarginal>> MarginalPassesOf(QSqlDatabase& database, const QDate& since,
                                                        const QDate& until) {
  // A channel's marginal passes, once a run: its relay or the jig wearing. The run's own row
  // says which channels any step marked.
  QStringList sums;
  for (int c = 0; c < protocol::kChannels; ++c) {
    sums << QString("SUM(CASE WHEN (marginal_channels & %1) <> 0 THEN 1 ELSE 0 END)").arg(1 << c);
  }
  QSqlQuery query(database);
  const QString doing = "cannot read the marginal channels";
  if (!query.prepare("SELECT " + sums.join(", ") +
                     " FROM runs WHERE (alarm_attempt = 1 OR relay_attempt = 1)"
                     " AND started_day BETWEEN :first AND :last AND marginal_channels <> 0")) {
    return Failed(doing, query);
  }
  query.bindValue(":first", since.toString(Qt::ISODate));
  query.bindValue(":last", until.toString(Qt::ISODate));
  if (!query.exec() || !query.next()) return Failed(doing, query);
  std::vector<ChannelMarginal> out;
  for (int c = 0; c < protocol::kChannels; ++c) {
    if (const int runs = query.value(c).toInt(); runs > 0) out.push_back({c + 1, runs});
  }
  return out;
}

Expected<std::vector<FaultCount>> FaultParetoOf(QSqlDatabase& database, const QDate& since,
                                                const QDate& until, std::optional<YieldBy> by) {
  if (by && by != YieldBy::kJig && by != YieldBy::kLot && by != YieldBy::kStation) {
    return Error{QString("faults are not counted by %1: by jig, lot or station").arg(Name(*by))};
  }
  const QString group = by ? GroupOfRun(*by, "r") : QString("''");
  // A PASS has no faults (any fault makes its step the run's first failing one): the other
  // runs of the days are a few, found with their ids by an index of their own, which the
  // condition names as the index does.
  const QString attempts =
      " FROM faults f JOIN runs r ON r.id = f.run_id WHERE (r.alarm_attempt = 1 OR "
      "r.relay_attempt = 1) AND r.started_day BETWEEN :first AND :last AND r.outcome <> '" +
      QString(record::Name(Outcome::kPass)) + "'";
  // A bridge or a swap shows on both of its channels.
  QSqlQuery query(database);
  if (!query.prepare("SELECT grouped, kind, channel, COUNT(*) FROM (SELECT " + group +
                     " AS grouped, f.kind AS kind, f.channel AS channel" + attempts +
                     " UNION ALL SELECT " + group +
                     " AS grouped, f.kind AS kind, f.other AS channel" + attempts +
                     " AND f.other > 0) named GROUP BY grouped, kind, channel"
                     " ORDER BY 4 DESC, grouped, kind, channel")) {
    return Failed("cannot read the faults", query);
  }
  query.bindValue(":first", since.toString(Qt::ISODate));
  query.bindValue(":last", until.toString(Qt::ISODate));
  if (!query.exec()) return Failed("cannot read the faults", query);
  std::vector<FaultCount> out;
  while (query.next()) {
    out.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toInt(),
                   query.value(3).toInt()});
  }
  return out;
}

Expected<std::vector<StationCount>> NoFaultFoundRetestsOf(QSqlDatabase& database,
                                                          const QDate& since, const QDate& until) {
  // Only a unit that ever failed can have a retest after a FAIL, and one with an attempt on
  // those days has its latest attempt no earlier: those units, each with its attempts in
  // order (by start, then id), each attempt beside the one before it. A local day starts at
  // most 14 hours before its date's midnight in UTC; two days before it bounds them all.
  const QString by_bytes = ByBytes(database);
  const auto side = [&](record::Side unit) {
    return QString(
               "SELECT id, station FROM (SELECT p.id, p.station, p.started_day, p.outcome, "
               "LAG(p.outcome) OVER (PARTITION BY p.%1_serial ORDER BY p.started_utc%2, p.id%2) "
               "AS previous_outcome FROM units u JOIN runs p ON p.%1_serial = u.serial AND "
               "p.%1_attempt = 1 WHERE u.side = '%1' AND u.fail_attempts > 0 AND "
               "u.latest_started_utc >= :earliest) attempts WHERE started_day BETWEEN :first "
               "AND :last AND outcome = :pass AND previous_outcome = :fail")
        .arg(SideName(unit), by_bytes);
  };
  QSqlQuery query(database);
  if (!query.prepare("SELECT station, COUNT(*) FROM (" + side(record::Side::kAlarm) + " UNION " +
                     side(record::Side::kRelay) +
                     ") retests GROUP BY station ORDER BY 2 DESC, 1")) {
    return Failed("cannot read the retests", query);
  }
  query.bindValue(":earliest", since.addDays(-2).toString(Qt::ISODate));
  query.bindValue(":first", since.toString(Qt::ISODate));
  query.bindValue(":last", until.toString(Qt::ISODate));
  query.bindValue(":pass", record::Name(Outcome::kPass));
  query.bindValue(":fail", record::Name(Outcome::kFail));
  if (!query.exec()) return Failed("cannot read the retests", query);
  std::vector<StationCount> out;
  while (query.next()) out.push_back({query.value(0).toString(), query.value(1).toInt()});
  return out;
}

}  // namespace kovit::store
