#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "record/run_record.h"
#include "serial/serial_device.h"

namespace kovit::production {

// Called after each step, with how many there are in all.
using StepReport = std::function<void(const record::StepResult& step, int total)>;
// Called once the reply latency is measured, before the first step.
using LatencyReport = std::function<void(const record::ReplyLatency& latency)>;

// Runs the loopback test of one module pair on the jig: both ports opened and set up as
// the tester does, all relays off, a first poll that must be answered and a few more that
// measure the reply latency with nothing moving, then each pattern
// stepped through and read back until the inputs confirm it or the step's limit passes.
// All relays are switched off at the end whatever the outcome; a run that could not switch
// them off is an ERROR that keeps what its steps measured. `stop` aborts between polls.
// The faults are named from the steps (Diagnose); any fault makes the run a FAIL. A line
// that is too slow for the reply time-out, or carries bytes no poll asked for, makes the
// run an ERROR of the station: the verdict measures the modules alone.
record::RunResult RunLoopback(serial::SerialDevice& device, const record::JigSetup& setup,
                              const std::atomic<bool>& stop, const StepReport& report = {},
                              const LatencyReport& latency_report = {});

}  // namespace kovit::production
