#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

#include "production/diagnosis.h"
#include "production/loopback_run.h"

namespace kovit::production {

// Everything one run leaves behind: who and what was tested, where, how, and the result.
struct RunRecord {
  QString id;  // a UUID, unique to the run
  std::string alarm_serial;
  std::string relay_serial;
  KnownGood known_good = KnownGood::kNone;
  std::string station;
  std::string operator_name;
  std::string program_version = KOVIT_VERSION;
  JigSetup setup;
  RunResult result;
};

// The record's format: its readers check this before anything else.
inline constexpr int kRecordFormatVersion = 1;

// The record as JSON (UTF-8, indented).
QByteArray RecordJson(const RunRecord& record);
// The record as JUnit XML: one testsuite, serials, station and operator as its properties,
// one testcase per step and channel.
QByteArray RecordJUnit(const RunRecord& record);

// The files' common name: "ALARM_RELAY_20261214T165327Z" (UTC start).
QString RecordBaseName(const RunRecord& record);

// Writes a file so that it is never seen torn: a temporary file beside it, flushed to the
// disk, then renamed over it. Returns what went wrong, or nothing.
std::optional<QString> WriteWhole(const QString& path, const QByteArray& bytes);

}  // namespace kovit::production
