#pragma once

#include "record/run_result.h"

// What kovit-production-test's exit status says, for every task: the one place a script's
// reading of it is written.
namespace kovit::production::cli::status {

// A test run: its outcome.
inline constexpr int kPass = 0;
inline constexpr int kFail = 1;
inline constexpr int kError = 2;  // the station could not test: ports, the line, the records
inline constexpr int kAborted = 3;
inline int Of(record::Outcome outcome) {
  switch (outcome) {
    case record::Outcome::kPass:
      return kPass;
    case record::Outcome::kFail:
      return kFail;
    case record::Outcome::kError:
      return kError;
    case record::Outcome::kAborted:
      return kAborted;
  }
  return kError;
}

// The other tasks.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 2;  // a store, a file or a page that failed, said with its reason
// --forward: every queued run is on the line's store, but some it refused are set aside; or
// runs are left queued.
inline constexpr int kForwardSetAside = 1;
inline constexpr int kForwardLeftQueued = 2;
// --release-jig of a jig that is not held: nothing to release.
inline constexpr int kNothingToRelease = 1;
// A report about a unit the store has no run of.
inline constexpr int kNothingFound = 1;
// --import: some records were refused, the rest are in.
inline constexpr int kSomeRefused = 2;

// A mistake on the command line.
inline constexpr int kUsage = 64;

}  // namespace kovit::production::cli::status
