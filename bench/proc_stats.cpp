/*
 * Reads a process's CPU time from the scheduler's per-thread counters and the time from the
 * monotonic clock, both as seconds in a double, so that a caller measures a stretch by subtracting
 * two readings.
 */
#include "bench/proc_stats.h"

#include <dirent.h>
#include <time.h>

#include <cstdio>
#include <string>

namespace kovit::bench {

double ProcessCpuSeconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* directory = opendir(tasks.c_str());
  // A process whose task folder cannot be opened, such as one already gone, reads as 0 and not as
  // an error.
  if (directory == nullptr) return 0;
  unsigned long long nanoseconds = 0;
  while (const dirent* entry = readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = tasks + "/" + entry->d_name + "/schedstat";
    if (FILE* schedstat = std::fopen(path.c_str(), "r")) {
      unsigned long long on_cpu = 0;
      // Only the first field, the time spent on a CPU, is taken; a thread whose file cannot be
      // read adds nothing.
      if (std::fscanf(schedstat, "%llu", &on_cpu) == 1) nanoseconds += on_cpu;
      std::fclose(schedstat);
    }
  }
  closedir(directory);
  return nanoseconds / 1e9;
}

double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

}  // namespace kovit::bench
