#pragma once

#include <sys/types.h>

namespace kovit::bench {

// CPU time a process has used, all its threads, user and system together, in seconds:
// the scheduler's own run-time count (/proc/PID/task/*/schedstat), which is kept in
// nanoseconds where /proc/PID/stat rounds to clock ticks of 10 ms.
double ProcessCpuSeconds(pid_t pid);

// CLOCK_MONOTONIC, as the kernel stamps it, in seconds.
double MonotonicSeconds();

}  // namespace kovit::bench
