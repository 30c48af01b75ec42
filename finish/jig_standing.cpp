/*
 * Works out from rows already read whether a jig is held, and whether its newest attempts are a
 * run of alike FAILs. Neither function opens the store or keeps state, so the same rows give the
 * same answer in whichever program asks. Times stay text throughout, which works only while they
 * are all written in one sortable format.
 */
#include "finish/jig_standing.h"

#include <algorithm>
#include <set>
#include <utility>

namespace kovit::finish {

namespace {

// Times as the store writes them compare as text; an empty one is before every other.
bool After(const QString& later, const QString& earlier) {
  // Strict: a mark bearing the hold's own time does not end it, which is why MarkJig puts the
  // mark's time past the hold's.
  return !later.isEmpty() && later > earlier;
}

// Hands back a reference to one of the caller's strings, so these must outlive it; the list must
// not be empty.
const QString& LatestOf(std::initializer_list<const QString*> times) {
  return **std::max_element(times.begin(), times.end(),
                            [](const QString* a, const QString* b) { return *a < *b; });
}

}  // namespace

JigStanding StandingOf(const store::JigFacts& facts) {
  JigStanding standing;
  const QString& mark = facts.latest_mark_utc;
  const QString& release = facts.latest_release_utc;
  const QString& pass = facts.latest_reference_pass_utc;
  // Named so that held_at refers to something that lives as long as it does.
  const QString no_hold;
  const QString& held_at = facts.latest_hold ? facts.latest_hold->at_utc : no_hold;
  if (facts.latest_hold) {
    // A hold set for a warning is not ended by a reference pass: with a hold at 10:00 and a pass
    // at 10:05, only a hold for alike FAILs is over.
    const bool proved =
        facts.latest_hold->kind == store::HoldKind::kAlikeFails && After(pass, held_at);
    if (!After(mark, held_at) && !After(release, held_at) && !proved) {
      standing.hold = facts.latest_hold;
    }
  }
  standing.warnings_released = After(release, mark);
  const QString& freed = LatestOf({&mark, &release});
  // A jig never marked or released owes no reference run.
  standing.reference_due = !freed.isEmpty() && !After(pass, freed);
  // The hold's time counts even once the hold has ended, so the FAILs that set it cannot add up to
  // another.
  standing.counting_from = LatestOf({&mark, &release, &pass, &held_at});
  return standing;
}

std::optional<AlikeFails> AlikeFailsOf(const std::vector<store::JigAttempt>& newest_first, int n) {
  // With n above zero the loop runs at least once, so `shared` is not empty when its first element
  // is read below.
  if (n <= 0 || static_cast<int>(newest_first.size()) < n) return std::nullopt;
  std::set<std::pair<record::Side, QString>> units;
  std::set<std::pair<int, QString>> shared;  // channel, kind: lowest channel first
  AlikeFails alike;
  for (int i = 0; i < n; ++i) {
    const store::JigAttempt& attempt = newest_first[i];
    if (attempt.outcome != record::Outcome::kFail) return std::nullopt;
    // A unit failing again is the unit's own fault, not the jig's.
    for (const store::JigAttempt::Unit& unit : attempt.units) {
      // The side is part of the key: one serial on two sides makes two units.
      if (!units.insert({unit.side, unit.serial}).second) return std::nullopt;
    }
    std::set<std::pair<int, QString>> named;
    for (const store::JigAttempt::FaultAt& fault : attempt.faults) {
      named.insert({fault.channel, fault.kind});
    }
    if (i == 0) {
      shared = std::move(named);
    } else {
      std::set<std::pair<int, QString>> both;
      // Needs both ranges in the same order, which the sets give: (2, a), (5, b) against (5, b),
      // (7, c) leaves (5, b).
      std::set_intersection(shared.begin(), shared.end(), named.begin(), named.end(),
                            std::inserter(both, both.end()));
      shared = std::move(both);
    }
    if (shared.empty()) return std::nullopt;
    alike.run_ids.push_back(attempt.run_id);
  }
  alike.channel = shared.begin()->first;
  alike.fault_kind = shared.begin()->second;
  return alike;
}

}  // namespace kovit::finish
