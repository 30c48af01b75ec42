#pragma once

#include <optional>
#include <vector>

#include "report/tables.h"
#include "store/settle_capability.h"

namespace kovit::report {

// Per channel and jig (and what `by` names), limit, pattern set and what the runs measured:
// the runs, the mean settle time (its earliest bound) with the latest bound's mean beside it,
// Cpk and Ppk against the settle limit, the share marked marginal, a mark to watch or to act
// on and whether the group is drifting; "—" and why where there is no capability.
ReportTable CapabilityTable(const std::vector<store::SettleGroup>& groups,
                            std::optional<store::YieldBy> by);

// Whether a page draws the group's settle times: a channel marked to watch or to act on, or
// drifting.
bool WorthAHistogram(const store::SettleGroup& group);
// The group's settle times as a histogram with the settle limit, on a page.
QString SettleHistogram(const store::SettleGroup& group, int number);

}  // namespace kovit::report
