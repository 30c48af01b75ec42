#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "finish/jig_hold.h"
#include "record/expected.h"
#include "record/run_record.h"
#include "store/jig_health.h"

namespace kovit::finish {

// Where a finished run goes.
struct FinishPlan {
  QString records_folder;  // its JSON and JUnit records, always
  QString store;           // the results store it is added to; none when empty
  bool page = false;       // its printed page (PDF) beside the records
  // Sends the page to a printer when set; a printer that fails does not undo the records.
  std::function<Done(const record::RunRecord&)> print;
  // Queued in the store, in the same transaction, for the line's store (forward/): the run,
  // and the jig's warnings, hold and suspect FAILs it leaves.
  bool queue_for_line = false;
  // How many FAILs in a row on different units, naming one fault on one channel, hold the
  // run's jig (0: never).
  int alike_fails = kDefaultAlikeFails;
};

// What a finished run left, and what it could not.
struct Finished {
  QString json;
  QString junit;
  QString page;         // empty when no page was asked for
  bool stored = false;  // added to the store (or there already, by its id)
  // Why the run's records were not kept. Then nothing of the run is kept: no file in the
  // folder and no entry in the store, and the unit must be tested again.
  std::optional<Error> failure;
  std::optional<Error> printing;  // why the page was not printed, when it was asked for
  // After a run of the jig's known-good module or reference pair that went into the store:
  // the jig's warnings it gave, kept there with the run, or why the jig could not be judged
  // (which leaves the run kept).
  std::vector<store::JigWarningRow> jig_warnings;
  bool jig_judged = false;  // the jig was judged after this run (its warnings are the above)
  // What the run did to its jig in the store: the hold it set, and whether this run's FAIL
  // is suspect (see HoldJigAfter). Why the jig's health or hold could not be judged (which
  // leaves the run kept).
  HoldAfterRun jig_hold;
  std::optional<Error> jig_health;

  bool Kept() const { return !failure; }
};

// Finishes a run for every program the same way: its records written new and whole, its
// page beside them, then the run added to the store, the jig's health judged after it and the
// jig held when it is failing, then the page printed. Blocks on
// files, the store and the printer: run it off a window's thread.
Finished FinishRun(const record::RunRecord& record, const FinishPlan& plan);

}  // namespace kovit::finish
