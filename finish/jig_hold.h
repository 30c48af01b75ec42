#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "finish/jig_standing.h"
#include "record/expected.h"
#include "record/run_record.h"
#include "store/jig_health.h"
#include "store/results_store.h"

namespace kovit::finish {

// The jig's standing in the store now (see jig_standing.h). A run that names no jig has none
// of its own to stand on: it is never held.
Expected<JigStanding> JigStandingIn(store::ResultsStore& results, const QString& jig);

// What a run that went into the store did to its jig.
struct HoldAfterRun {
  std::optional<store::JigHold> hold;        // the hold this run set
  std::vector<store::SuspectFail> suspects;  // the FAILs that hold names suspect
  bool suspect = false;  // this run's FAIL is among them: a retest, not a reject

  bool operator==(const HoldAfterRun&) const = default;
};

// After a run kept in the store, and the jig's warnings judged after it: holds the jig when
// one of those warnings stands and no release since the jig's latest mark covers it, or when
// the run completes `alike_fails` FAILs in a row (0: never) on different units that name one
// fault on one channel. The FAILs measured on the failing jig are named suspect with the hold:
// those of the run of alike FAILs, or those on a warned channel since the start of the
// excursion the warning stands on. A jig held already is left as it is. With kQueue the hold
// and its suspect FAILs are queued for the line's store with them.
Expected<HoldAfterRun> HoldJigAfter(store::ResultsStore& results, const record::RunRecord& record,
                                    const std::vector<store::JigWarningRow>& warnings,
                                    int alike_fails, store::ForLine for_line = store::ForLine::kNo);

// An engineer lets a held jig test units again: who and why are needed, and a jig that is
// not held is not released (Error::code kNotHeld). With kQueue the release is queued for the
// line's store with it.
inline constexpr const char* kNotHeld = "kovit-jig-not-held";
Expected<store::JigRelease> ReleaseJig(store::ResultsStore& results, const QString& jig,
                                       const QString& operator_name, const QString& reason,
                                       const QString& station,
                                       store::ForLine for_line = store::ForLine::kNo);

// A mark on a jig (serviced, or its known-good module replaced), kept in the store, queued for
// the line's store with kQueue: its time follows the jig's latest hold's, so that a mark given in
// the hold's millisecond, or by a program whose clock is behind the station's, frees it. The
// mark as kept.
Expected<store::JigMark> MarkJig(store::ResultsStore& results, store::JigMark mark,
                                 store::ForLine for_line = store::ForLine::kNo);

// Why the jig is held, in the operator's words: "Jig J-3 is stopped: known-good relay module
// R-77, relay 5 slower than usual.", and what frees it at a station.
QString HoldInWords(const store::JigHold& hold);
// `reference_pair`: the station has one, whose pass frees a jig held for alike FAILs.
QString WhatFreesInWords(const store::JigHold& hold, bool reference_pair);

}  // namespace kovit::finish
