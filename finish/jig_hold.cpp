/*
 * Decides when a run puts its jig on hold, which FAILs that makes suspect, and how the hold ends.
 * HoldJigAfter and ReleaseJig first ask JigStandingIn how the jig stands; nothing is remembered
 * between calls except in the store. ReleaseJig and MarkJig take their time from AfterTheHold,
 * because a release or mark must be later than the hold it frees. The last two functions only put
 * a hold into words.
 */
#include "finish/jig_hold.h"

#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include <limits>

#include "page/run_words.h"
#include "quality/control_chart.h"
#include "quality/drift_warning.h"

namespace kovit::finish {

namespace {

// UTC with milliseconds at a fixed width, so that comparing two such texts as strings, as
// AfterTheHold does, compares their times.
QString Now() {
  return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString NewId() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The run where the excursion a warning stands on began: the earliest start of the upward
// rules broken at the run, on the channel's whole series since the jig's mark (the warning
// itself reads its baseline and its last points alone). The run itself when none is found.
Expected<QString> ExcursionStart(QSqlDatabase& database, const QString& run_id, int channel) {
  const quality::WarningRules rules;
  // The largest int as the number of last points keeps the middle of the series, where the
  // excursion may have begun.
  const auto whole = store::JigSeriesAt(database, run_id, rules.chart.baseline_points,
                                        std::numeric_limits<int>::max());
  if (!whole) return whole.error();
  if (!*whole) return run_id;
  for (const store::SettleSeries& series : (*whole)->channels) {
    if (series.channel != channel) continue;
    std::vector<quality::ChartPoint> points;
    for (const store::SeriesPoint& p : series.points) {
      points.push_back({p.earliest_ms, series.RunOf(p).resolution_ms, false});
    }
    // The points are in the order of series.points, so a break's point number also finds its run.
    // With upward breaks starting at points 12 and 9 and a downward one at 4, the run of point 9
    // is returned.
    const quality::ControlChart chart = quality::ChartOf(points, rules.chart);
    std::optional<int> start;
    for (const quality::RuleBreak& b : chart.breaking_at_last) {
      if (b.side == quality::Side::kUp && (!start || b.point < *start)) start = b.point;
    }
    if (start) return series.RunOf(series.points[*start]).order.id();
  }
  return run_id;
}

// `at`, or the millisecond after the jig's latest hold when that is no earlier: what frees a
// hold comes after it.
Expected<QString> AfterTheHold(store::ResultsStore& results, const QString& jig,
                               const QString& at) {
  QSqlDatabase database = results.Database();
  const auto facts = store::JigFactsOf(database, jig);
  if (!facts) return facts.error();
  // Only a strictly earlier hold leaves the time alone. With a hold at 10.500 s, both 10.500 and
  // 10.200 become 10.501. A hold time that cannot be parsed leaves the time as given.
  if (!facts->latest_hold || facts->latest_hold->at_utc < at) return at;
  const QDateTime held = QDateTime::fromString(facts->latest_hold->at_utc, Qt::ISODateWithMs);
  return held.isValid() ? held.toUTC().addMSecs(1).toString(Qt::ISODateWithMs) : at;
}

void NameSuspect(const std::vector<store::JigAttempt>& attempts, const QString& hold_id,
                 std::vector<store::SuspectFail>& suspects) {
  for (const store::JigAttempt& attempt : attempts) {
    for (const store::JigAttempt::Unit& unit : attempt.units) {
      const store::SuspectFail suspect{attempt.run_id, unit.side, unit.serial, hold_id};
      // A run that failed on two warned channels comes up once for each; its unit is still named
      // once per hold.
      if (std::find(suspects.begin(), suspects.end(), suspect) == suspects.end()) {
        suspects.push_back(suspect);
      }
    }
  }
}

}  // namespace

Expected<JigStanding> JigStandingIn(store::ResultsStore& results, const QString& jig) {
  if (jig.isEmpty()) return JigStanding{};
  QSqlDatabase database = results.Database();
  const auto facts = store::JigFactsOf(database, jig);
  if (!facts) return facts.error();
  return StandingOf(*facts);
}

Expected<HoldAfterRun> HoldJigAfter(store::ResultsStore& results, const record::RunRecord& record,
                                    const std::vector<store::JigWarningRow>& warnings,
                                    int alike_fails, store::ForLine for_line) {
  HoldAfterRun after;
  const QString jig = QString::fromStdString(record.jig);
  const bool failed = record.result.outcome == record::Outcome::kFail;
  // Most of the store work is spared here: without warnings, only a FAIL goes on, and only when
  // alike_fails is above 0.
  if (jig.isEmpty() || (warnings.empty() && !(failed && alike_fails > 0))) return after;
  const auto standing = JigStandingIn(results, jig);
  if (!standing) return standing.error();
  // A reference run on a held jig: whatever it found, the hold stands as it was set.
  if (standing->hold) return after;

  QSqlDatabase database = results.Database();
  // The id is made before anything is decided, because each suspect carries it. The kind starts as
  // a warning and the alike-fails branch replaces it; the time is set only once the jig is to be
  // held.
  store::JigHold hold{NewId(),
                      jig,
                      store::HoldKind::kWarning,
                      record.id,
                      0,
                      {},
                      {},
                      {},
                      0,
                      QString::fromStdString(record.station),
                      {}};
  std::vector<store::SuspectFail> suspects;
  bool holds = false;
  // Warnings come before alike FAILs. Once the jig's warnings have been released they no longer
  // hold it, but a failed run still goes on to the count of alike FAILs.
  if (!warnings.empty() && !standing->warnings_released) {
    holds = true;
    // A hold names one channel, the first warning's, while the suspects come from all of them:
    // warnings on channels 3 and 5 give a hold on 3 and suspects from both.
    hold.channel = warnings.front().channel;
    hold.measured = warnings.front().measured;
    hold.module = warnings.front().module;
    for (const store::JigWarningRow& warning : warnings) {
      const auto start = ExcursionStart(database, record.id, warning.channel);
      if (!start) return start.error();
      // Each channel is searched from the start of its own excursion up to this run.
      const auto fails = store::FailsOnChannel(database, jig, warning.channel, *start, record.id);
      if (!fails) return fails.error();
      NameSuspect(*fails, hold.id, suspects);
    }
  } else if (failed && alike_fails > 0) {
    const auto latest =
        store::LatestAttemptsOn(database, jig, standing->counting_from, record.id, alike_fails);
    if (!latest) return latest.error();
    // Only the run that completes the row holds: one that merely follows it is on a held jig.
    if (!latest->empty() && latest->front().run_id == record.id) {
      if (const auto alike = AlikeFailsOf(*latest, alike_fails)) {
        holds = true;
        hold.kind = store::HoldKind::kAlikeFails;
        hold.channel = alike->channel;
        hold.fault_kind = alike->fault_kind;
        hold.fails = alike_fails;
        // Every unit of the row becomes suspect, not just this run's: with alike_fails at 3, the
        // two earlier FAILs are named too.
        NameSuspect(*latest, hold.id, suspects);
      }
    }
  }
  if (!holds) return after;
  hold.at_utc = Now();
  // The hold and its suspects go to the store in one call, and the result is filled in only after
  // it has worked, so a hold that was not kept is never reported.
  if (const Done kept = store::KeepHold(database, hold, suspects, for_line); !kept) {
    return kept.error();
  }
  // False when the run set the hold without being among the suspects, as a warning can do by
  // naming earlier FAILs alone. It must be worked out before suspects is moved from below.
  after.suspect =
      std::any_of(suspects.begin(), suspects.end(),
                  [&record](const store::SuspectFail& s) { return s.run_id == record.id; });
  after.hold = std::move(hold);
  after.suspects = std::move(suspects);
  return after;
}

Expected<store::JigRelease> ReleaseJig(store::ResultsStore& results, const QString& jig,
                                       const QString& operator_name, const QString& reason,
                                       const QString& station, store::ForLine for_line) {
  // A name or reason of blanks alone counts as missing. This is checked before the store is read.
  if (operator_name.trimmed().isEmpty() || reason.trimmed().isEmpty()) {
    return Error{"a jig is released with the name of who releases it and the reason"};
  }
  const auto standing = JigStandingIn(results, jig);
  if (!standing) return standing.error();
  if (!standing->hold) {
    // The code lets a caller tell a jig that is not held from a store that failed.
    return Error{QString("the jig %1 is not held: nothing to release").arg(jig), kNotHeld};
  }
  // A release comes after the hold it frees, whatever the clocks say.
  const auto at = AfterTheHold(results, jig, Now());
  if (!at) return at.error();
  const store::JigRelease release{NewId(),          jig,     operator_name.trimmed(),
                                  reason.trimmed(), station, *at};
  QSqlDatabase database = results.Database();
  if (const Done kept = store::AddRelease(database, release, for_line); !kept) {
    return kept.error();
  }
  return release;
}

// The mark is taken by value because its time may be moved. The caller gets back the mark as
// written, so it should use that time and not the one it passed in. Unlike a release, a mark does
// not need the jig to be held.
Expected<store::JigMark> MarkJig(store::ResultsStore& results, store::JigMark mark,
                                 store::ForLine for_line) {
  const auto at = AfterTheHold(results, mark.jig, mark.at_utc);
  if (!at) return at.error();
  mark.at_utc = *at;
  if (const Done marked = results.MarkJig(mark, for_line); !marked) return marked.error();
  return mark;
}

QString HoldInWords(const store::JigHold& hold) {
  if (hold.kind == store::HoldKind::kWarning) {
    return page::WarningHoldInWords(hold.jig, hold.measured.value_or(record::Measured::kReference),
                                    hold.module, hold.channel);
  }
  // The store row holds the fault kind as text. A name that is not known is worded as a wrong
  // reading, so the operator still gets a sentence.
  const auto kind = record::Named<record::FaultKind>(hold.fault_kind.toStdString());
  return page::AlikeFailsHoldInWords(hold.jig, hold.fails,
                                     kind.value_or(record::FaultKind::kWrongReading), hold.channel);
}

QString WhatFreesInWords(const store::JigHold& hold, bool reference_pair) {
  // The reference pair counts only for a hold on alike FAILs; for a warning hold the first
  // argument is false whatever the caller passed. A hold without a measured value makes the second
  // one false.
  return page::WhatFreesTheJigInWords(reference_pair && hold.kind == store::HoldKind::kAlikeFails,
                                      hold.measured == record::Measured::kKnownGoodAlarm ||
                                          hold.measured == record::Measured::kKnownGoodRelay);
}

}  // namespace kovit::finish
