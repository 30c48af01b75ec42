#pragma once

#include <QDate>
#include <QString>

#include "record/expected.h"
#include "report/kinds.h"
#include "report/tables.h"
#include "store/results_store.h"

// Each report of the kinds' table, and the parts of one that a window shows alone.
namespace kovit::report {

Expected<ReportDocument> YieldReport(store::ResultsStore& store, const Request& request);
Expected<ReportDocument> ChannelsReport(store::ResultsStore& store, const Request& request);
// A unit the store has no run of is no history (Error::code kNoSuchUnit).
inline constexpr const char* kNoSuchUnit = "kovit-no-such-unit";
Expected<ReportDocument> HistoryReport(store::ResultsStore& store, const Request& request);
Expected<ReportDocument> StationsReport(store::ResultsStore& store, const Request& request);
Expected<ReportDocument> CapabilityReport(store::ResultsStore& store, const Request& request);
Expected<ReportDocument> DriftReport(store::ResultsStore& store, const Request& request);
Expected<ReportDocument> SuspectsReport(store::ResultsStore& store, const Request& request);

// A station's day as the yield counts it (the station's status line): its runs and how the
// units it first tested that day fared; an empty day when it tested none.
Expected<store::DayYield> DayAt(store::ResultsStore& store, const QString& station,
                                const QDate& day);

// "From 1.12.26 to 3.12.26", in the reader's language and dates.
QString Period(const Request& request);

}  // namespace kovit::report
