#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "store/jig_holds.h"

// Whether a jig may test units, for every program on a store alike: one rule, from the rows
// the store keeps (holds, releases, marks, the reference pair's passes), none of them ever
// changed.
//
// A hold ends at the jig's next mark (serviced, or its known-good module replaced) or at an
// engineer's release; a hold for alike FAILs ends also at a passing reference run, which
// proves the jig. A release stands until the next mark: the excursion it was given for does
// not hold the jig again at the next run of the known-good module. After a mark or a release
// the reference pair is due again before units, where the station has one.
namespace kovit::finish {

// How many FAILs in a row on different units, all naming one fault on one channel, hold the
// jig by default; 0 turns the rule off.
inline constexpr int kDefaultAlikeFails = 3;
inline constexpr int kMostAlikeFails = 20;

struct JigStanding {
  std::optional<store::JigHold> hold;  // in force
  // A release since the latest mark: a warning in force does not hold the jig again.
  bool warnings_released = false;
  // A mark or a release that no passing reference run has followed yet.
  bool reference_due = false;
  // When the jig was last stopped or freed (a hold, mark, release or passing reference run):
  // a run of alike FAILs counts the attempts after it. Empty: since the first run.
  QString counting_from;

  bool operator==(const JigStanding&) const = default;
};
JigStanding StandingOf(const store::JigFacts& facts);

// N FAILs in a row that hold the jig: their fault in common and their runs.
struct AlikeFails {
  QString fault_kind;  // record::Name of the kind
  int channel = 0;
  std::vector<QString> run_ids;  // newest first

  bool operator==(const AlikeFails&) const = default;
};
// The run of alike FAILs that the newest attempt completes, if it does: the newest `n`
// attempts (newest first, as the store lists them) are all FAILs, no unit is in two of them,
// and one fault kind on one channel is in every one of them (the lowest channel, then the
// first kind by name, when several are).
std::optional<AlikeFails> AlikeFailsOf(const std::vector<store::JigAttempt>& newest_first, int n);

}  // namespace kovit::finish
