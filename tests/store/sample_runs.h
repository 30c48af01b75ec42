/*
 * Builds one complete, self-consistent run record from a few arguments, so that store tests vary
 * just the ids, outcome, start and faults. Everything else is fixed, which makes two calls with
 * equal arguments give equal records. The outcome is taken as given and not worked out from the
 * steps, which read as expected even in a failed run.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include "record/record.h"

namespace kovit::testing {

// A finished run of the full set as the store takes it: `outcome` with its faults, started
// at `started` (the station's local time), 18 steps of 8 measurements.
inline record::RunRecord SampleRun(const QString& id, const std::string& alarm,
                                   const std::string& relay, record::Outcome outcome,
                                   const QDateTime& started,
                                   std::vector<record::Fault> faults = {}) {
  using namespace std::chrono;
  record::RunRecord record;
  record.id = id;
  record.alarm_serial = alarm;
  record.relay_serial = relay;
  record.station = "line-1";
  record.operator_name = "Operator";
  record.setup.alarm_port = "/dev/ttyUSB0";
  record.setup.relay_port = "/dev/ttyUSB1";
  record.result.outcome = outcome;
  record.result.wrote_to_ports = true;
  // The instant is kept apart from its offset: 10:10 at +03:00 is stored as 07:10 UTC with 10800
  // seconds beside it.
  record.result.started = system_clock::time_point(milliseconds(started.toMSecsSinceEpoch()));
  record.result.ended = record.result.started + milliseconds(230);
  record.result.resolution = microseconds(1150);
  record.result.utc_offset_s = started.offsetFromUtc();
  const auto patterns = record::Patterns(record::PatternSet::kFull);
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    record::StepResult step;
    step.index = static_cast<int>(i + 1);
    step.relays = step.expected = patterns[i];
    step.read = patterns[i];
    step.polls = step.replies = 9;
    step.confirmed = true;
    step.settle = microseconds(8500);
    step.duration = microseconds(12000);
    for (int c = 0; c < 8; ++c) {
      // Bit c of the pattern is channel c, so 0x05 sets channels 0 and 2.
      step.channels[c].expected = step.channels[c].read = ((patterns[i] >> c) & 1) != 0;
      step.channels[c].settle = microseconds(8500);
      step.channels[c].settled_after = microseconds(7400);
    }
    record.result.steps.push_back(step);
  }
  record.result.faults = std::move(faults);
  // Tests the record's list, since `faults` has been moved from.
  if (!record.result.faults.empty()) record.result.first_failing_step = 2;
  return record;
}

}  // namespace kovit::testing
