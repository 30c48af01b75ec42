#pragma once

namespace kovit::bench {

// The processes the benchmark measures, each this program started again with its
// probe's option first (see main). The window probes and the floor loop speak the
// ProbeSession protocol on their standard input and output.

// DISPATCHER: "program" runs the event dispatcher the program chooses, "other" the one it
// does not (GLib's main loop or Qt's own).

// --tester-window ALARM RELAY INTERVAL_MS DISPATCHER
// The tester's own window over two given lines: both chosen through their lists, input 1
// assigned to relay 1, the interval typed, Старт clicked.
int RunTesterWindow(char* argv[]);

// --bare-window INTERVAL_MS DISPATCHER
// The floor for a Qt program: a blank window of the tester's size with a timer of the
// same kind and interval, doing nothing.
int RunBareWindow(char* argv[]);

// --floor-loop ALARM RELAY INTERVAL_MS
// The floor for the tick itself: plain C on a timerfd, each expiry making the calls a
// tick needs with both lines open (one poll write, one read of up to five bytes, one
// write of two relay bytes), and nothing else.
int RunFloorLoop(char* argv[]);

// --startup SPAWNED_NS tester|controls|bare
// (controls: a window with the tester's controls and nothing behind them.)
// Prints the milliseconds from SPAWNED_NS (CLOCK_MONOTONIC, taken by the parent just
// before it started this process) to the window's first exposure, and exits.
int RunStartup(char* argv[]);

}  // namespace kovit::bench
