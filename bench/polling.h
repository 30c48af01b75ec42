#pragma once

#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/probe_process.h"

namespace kovit::bench {

// A polling window on the module simulator's lines: the tester's, or the floor window
// making the tick's calls (see probes.h); inputs steady, or input 1 changing on every poll
// the module answers, so that a lamp and a relay change on every tick.
struct PollingRun {
  enum class Window { kTester, kFloor };
  Window window;
  int interval_ms;
  bool input_changing;
};
// "tester 10 ms steady", the head of the run's figures' names.
std::string Name(const PollingRun& run);

// Each run once a round, in turn, so that a busy spell of a shared machine weighs on all
// alike. Each run's figures, NAME: cpu, X server cpu, calls per tick, paints per tick,
// peak memory, jitter, and for steady inputs latency (input 1 changing at the module ->
// the relay byte that follows it), measured after the window has settled.
void MeasurePolling(const Setup& setup, const std::vector<PollingRun>& runs, int rounds,
                    Figures& figures);

// NAME: instructions per tick, the window's whole process under callgrind: a count of
// instructions, which holds still on a busy machine where CPU time does not. Each round
// counts setup.ticks_counted whole ticks, after one round that only warms up.
void CountInstructions(const Setup& setup, const PollingRun& run, int rounds, Figures& figures);

// start-up X|offscreen: tester|controls|blank: from the process's start to its window's
// first exposure, per round the median of `runs` start-ups of each, taken in turn.
void MeasureStartups(const Setup& setup, bool offscreen, int rounds, int runs, Figures& figures);

}  // namespace kovit::bench
