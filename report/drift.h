#pragma once

#include <vector>

#include "report/tables.h"
#include "store/settle_series.h"

namespace kovit::report {

// The warnings in force on the jigs' own series, by the station's rule (see
// quality::WarningOf), each with its control chart on a page.
ReportTable DriftWarningsTable(const std::vector<store::SettleSeries>& series);

// Every Western Electric rule broken in every series, the jigs' and the product's, once per
// excursion, at the run where it began.
ReportTable RuleBreaksTable(const std::vector<store::SettleSeries>& series);

}  // namespace kovit::report
