#pragma once

#include <QByteArray>
#include <QString>

#include "record/expected.h"
#include "record/run_record.h"

namespace kovit::record {

// The record's format: its readers check this before anything else.
// Version 2 added the jig, the lot, the modules' revisions, the program's commit, the
// station's offset from UTC, each channel's verdict and both bounds of its settle time, the
// reply latency and the reference flag. Version 3 added whether the run wrote to a port,
// the outcome measured before an error at the end, and the page's company and part number.
// Records of versions 1 and 2 are still read.
inline constexpr int kRecordFormatVersion = 3;

// The record as JSON (UTF-8, indented).
QByteArray RecordJson(const RunRecord& record);
// The record as JUnit XML: one testsuite, serials, station and operator as its properties,
// one testcase per step and channel.
Expected<QByteArray> RecordJUnit(const RunRecord& record);

}  // namespace kovit::record
