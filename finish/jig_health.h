#pragma once

#include <vector>

#include "record/expected.h"
#include "record/run_record.h"
#include "store/jig_health.h"
#include "store/results_store.h"

namespace kovit::finish {

// After a run of the jig's known-good module or reference pair has gone into the store: the
// warnings in force on the jig (a channel whose upward rule breaks at this run and whose last
// runs sit well above its baseline; see quality::WarningOf), each with the module's and the
// jig's operations of that channel, kept in the store with the run. None for any other run.
// The warning changes nothing of the run's verdict (a hold may follow it: see jig_hold.h).
// With kQueue each warning kept is queued for the line's store with it.
Expected<std::vector<store::JigWarningRow>> JudgeJigHealth(
    store::ResultsStore& results, const record::RunRecord& record,
    store::ForLine for_line = store::ForLine::kNo);

}  // namespace kovit::finish
