#pragma once

namespace kovit::bench {

// The processes the benchmark measures, each this program started again with its probe's
// option first (see main). The two polling windows speak ProbeSession's protocol on their
// standard input and output.

// --tester-window ALARM RELAY INTERVAL_MS
// The tester's own window over two given lines, started as an operator starts it.
int RunTesterWindow(char* argv[]);

// --floor-window ALARM RELAY INTERVAL_MS
// The floor for the tick: a window of the tester's size, prepared as the program prepares
// its own, whose timer of the same kind and interval makes the calls a tick needs on the
// same lines (one poll written, one read of up to five bytes, the relay bytes written,
// input 1 driving relay 1) and nothing else. Against it, a figure weighs only what the
// tester adds.
int RunFloorWindow(char* argv[]);

// --startup SPAWNED_NS tester|controls|bare
// (controls: a window with the tester's controls and nothing behind them.)
// Prints the milliseconds from SPAWNED_NS (CLOCK_MONOTONIC, taken by the parent just
// before it started this process) to the window's first exposure, and exits.
int RunStartup(char* argv[]);

}  // namespace kovit::bench
