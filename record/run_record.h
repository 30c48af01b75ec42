#pragma once

#include <QString>
#include <string>

#include "record/run_result.h"

namespace kovit::record {

// How the jig is set up for a run: its ports, wiring, pattern set and limits.
struct JigSetup {
  std::string alarm_port;
  std::string relay_port;
  Wiring wiring;
  PatternSet patterns = PatternSet::kFull;
  Limits limits;

  bool operator==(const JigSetup&) const = default;
};

// The program that made a record: its version and the commit it was built from.
struct ProgramBuild {
  std::string version;
  std::string commit;  // empty when built outside a git checkout

  bool operator==(const ProgramBuild&) const = default;
};
// This program's own build.
ProgramBuild ThisBuild();

// Everything one run leaves behind: who and what was tested, where, how, and the result.
struct RunRecord {
  QString id;  // a UUID, unique to the run
  std::string alarm_serial;
  std::string relay_serial;
  // What a quality engineer traces a unit by, beside its serial: the modules' revisions and
  // the lot or work order they belong to (each may be empty).
  std::string alarm_revision;
  std::string relay_revision;
  std::string lot;
  KnownGood known_good = KnownGood::kNone;
  // A run of the station's reference pair (a known good alarm and relay module), which
  // proves the station before it tests units: kept, and left out of the line's yield.
  bool reference = false;
  std::string station;
  std::string jig;
  std::string operator_name;
  // What the line prints above the unit's page: its company and the part number (either may
  // be empty). Kept so that a page made again later shows what the first one showed.
  std::string company;
  std::string part_number;
  ProgramBuild program = ThisBuild();
  JigSetup setup;
  RunResult result;

  bool operator==(const RunRecord&) const = default;
};

}  // namespace kovit::record
