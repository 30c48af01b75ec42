#include "bench/budgets.h"

namespace kovit::bench {

const std::vector<Budget>& Budgets() {
  using enum Budget::Bound;
  static const std::vector<Budget> budgets = {
      // measure, result, floor, bound: times × floor + plus, by the floor's spread, words
      {"instructions per tick, inputs steady, 10 ms (callgrind)",
       "tester 10 ms steady: instructions per tick", "floor 10 ms steady: instructions per tick",
       kAtMost, 1.2, 0, true, "≤ 1.2× floor window"},
      {"process CPU, inputs steady, 10 ms", "tester 10 ms steady: cpu", "floor 10 ms steady: cpu",
       kNone, 0, 0, false, "(information)"},
      // Half of what the window cost before its repaint work, measured the same way.
      {"process CPU, an input changing every tick, 10 ms", "tester 10 ms changing: cpu", nullptr,
       kAtMost, 0, 7.65 / 2, false, "≤ 3.83 % (half of before)"},
      // Two ticks a second cost a few hundredths of a per cent of a core, where the noise of
      // a shared machine is as large; and they find the caches cold, so that a changing tick
      // costs more there than at 10 ms.
      {"process CPU, inputs steady, 500 ms", "tester 500 ms steady: cpu",
       "floor 500 ms steady: cpu", kAtMost, 2, 0, true, "≤ 2× floor window"},
      {"process CPU, an input changing every tick, 500 ms", "tester 500 ms changing: cpu",
       "floor 500 ms steady: cpu", kAtMost, 3, 0, true, "≤ 3× floor window"},
      {"X server CPU, inputs steady, 10 ms", "tester 10 ms steady: X server cpu",
       "floor 10 ms steady: X server cpu", kAtMost, 1, 0.05, false, "≤ floor window + 0.05 %"},
      {"X server CPU, an input changing every tick, 10 ms", "tester 10 ms changing: X server cpu",
       nullptr, kAtMost, 0, 1.55, false, "≤ 1.55 % (before)"},
      {"widgets painted per tick, an input changing every tick, 10 ms",
       "tester 10 ms changing: paints per tick", nullptr, kAtMost, 0, 2, false,
       "≤ 2 (the input's lamp, its relay's lamp)"},
      {"calls into the C library per tick, both lines open, a reply waiting",
       "tester 10 ms changing: calls per tick", "floor 10 ms steady: calls per tick", kAtMost, 0, 3,
       false, "≤ 3"},
      {"input → relay latency, 10 ms (median / p99 / max)", "tester 10 ms steady: latency",
       "floor 10 ms steady: latency", kAtMost, 1.1, 0, true, "p99 ≤ 1.1× floor window's"},
      {"input → relay latency, 500 ms (median / p99 / max)", "tester 500 ms steady: latency",
       "floor 500 ms steady: latency", kAtMost, 1.1, 0, true, "p99 ≤ 1.1× floor window's"},
      // A 99th percentile of a few hundred periods moves by a millisecond from run to run on
      // a shared machine; a tick that kept the loop waiting would pass the bound every time.
      {"timer jitter, |period − interval|, 10 ms (median / p99 / max)",
       "tester 10 ms steady: jitter", "floor 10 ms steady: jitter", kAtMost, 2, 1, false,
       "p99 ≤ 2× floor window's + 1 ms"},
      {"timer jitter, |period − interval|, 500 ms (median / p99 / max)",
       "tester 500 ms steady: jitter", "floor 500 ms steady: jitter", kAtMost, 2, 1, false,
       "p99 ≤ 2× floor window's + 1 ms"},
      {"start-up to the first shown window, X", "start-up X: tester", "start-up X: controls",
       kAtMost, 1.15, 0, true, "≤ 1.15× the same controls with no logic"},
      {"start-up to the first shown window, X, against a blank window", "start-up X: tester",
       "start-up X: blank", kNone, 0, 0, false, "(information)"},
      {"start-up to the first shown window, offscreen", "start-up offscreen: tester",
       "start-up offscreen: controls", kAtMost, 1.15, 0, true,
       "≤ 1.15× the same controls with no logic"},
      {"start-up to the first shown window, offscreen, against a blank window",
       "start-up offscreen: tester", "start-up offscreen: blank", kNone, 0, 0, false,
       "(information)"},
      {"peak resident memory, polling at 10 ms, an input changing",
       "tester 10 ms changing: peak memory", "floor 10 ms steady: peak memory", kAtMost, 1.5, 0,
       false, "≤ 1.5× floor window"},
      {"production test, a good pair, full set (18 steps)", "production full set: run",
       "production full set: floor", kAtMost, 1.3, 0, false, "≤ 1.3× floor"},
      // The line's takt time is built on it.
      {"production test, a good pair, full set (18 steps), absolute", "production full set: run",
       nullptr, kAtMost, 0, 400, false, "≤ 400 ms"},
      {"production test, a good pair, quick set (4 steps)", "production quick set: run",
       "production quick set: floor", kAtMost, 1.3, 0, false, "≤ 1.3× floor"},
      // Adding a record may cost at most what reading and checking it costs: a line's machine
      // that reads 2,000 records a second imports 1,000. The same program on the same folder
      // with every record in already is the floor, so that a busy machine slows both alike.
      {"--import into SQLite, records per second (2,000 records)", "store: import rate",
       "store: import rate, all in", kAtLeast, 0.5, 0, false,
       "≥ 0.5× the same folder read with every record in"},
      {"--import into SQLite, records per second, absolute", "store: import rate", nullptr, kNone,
       0, 0, false, "(information; was 290 /s)"},
      {"results store, SQLite, bytes per run (full set, 2,000 runs)", "store: bytes per run",
       "store: JSON bytes per record", kAtMost, 0, 8192, false,
       "≤ 8,192 B, every measurement kept (was 20.5 KB)"},
      {"--report yield over a month of a line's store (median of 5)", "store: yield report",
       "store: yield report, empty store", kAtMost, 0, 250, false, "≤ 250 ms"},
      // A line's store, generated in SQL: the yield reads a month's units by their first
      // attempt's day from the units table, which each run keeps as it goes in.
      {"--report yield over a month, 1,000,000 runs, SQLite (median of 5)",
       "store: 1,000,000 runs, SQLite: yield report",
       "store: 1,000,000 runs, SQLite: yield report, empty store", kAtMost, 0, 300, false,
       "≤ 300 ms"},
      // A new PostgreSQL connection alone takes a few hundred milliseconds on a loaded
      // machine (psql's "SELECT 1" as much): the store's answer is held to the budget, the
      // program's whole time shown beside the same program on the empty store.
      {"yield over a month, 1,000,000 runs, PostgreSQL, the store's answer (median of 5)",
       "store: 1,000,000 runs, PostgreSQL: yield, the store's answer", nullptr, kAtMost, 0, 300,
       false, "≤ 300 ms"},
      {"--report yield over a month, 1,000,000 runs, PostgreSQL (median of 5)",
       "store: 1,000,000 runs, PostgreSQL: yield report",
       "store: 1,000,000 runs, PostgreSQL: yield report, empty store", kNone, 0, 0, false,
       "(information: connection included)"},
      // The quality engineer's questions over a month of the same store: the whole program,
      // its start included (about 50 ms on SQLite, a connection's time more on PostgreSQL).
      {"--report capability over a month, 1,000,000 runs, SQLite (median of 5)",
       "store: 1,000,000 runs, SQLite: capability report", nullptr, kAtMost, 0, 300, false,
       "≤ 300 ms"},
      {"--report drift --all over a month, 1,000,000 runs, SQLite (median of 5)",
       "store: 1,000,000 runs, SQLite: drift report, all", nullptr, kAtMost, 0, 300, false,
       "≤ 300 ms"},
      {"--report channels over a month, 1,000,000 runs, SQLite (median of 5)",
       "store: 1,000,000 runs, SQLite: channels report", nullptr, kAtMost, 0, 300, false,
       "≤ 300 ms"},
      {"--report capability --format html over a month, 1,000,000 runs, SQLite (median of 5)",
       "store: 1,000,000 runs, SQLite: capability page", nullptr, kAtMost, 0, 1000, false, "≤ 1 s"},
      {"--report capability over a month, 1,000,000 runs, PostgreSQL (median of 5)",
       "store: 1,000,000 runs, PostgreSQL: capability report", nullptr, kAtMost, 0, 300, false,
       "≤ 300 ms"},
      {"--report drift --all over a month, 1,000,000 runs, PostgreSQL (median of 5)",
       "store: 1,000,000 runs, PostgreSQL: drift report, all", nullptr, kAtMost, 0, 300, false,
       "≤ 300 ms"},
      {"--report channels over a month, 1,000,000 runs, PostgreSQL (median of 5)",
       "store: 1,000,000 runs, PostgreSQL: channels report", nullptr, kAtMost, 0, 300, false,
       "≤ 300 ms"},
      {"--report capability --format html over a month, 1,000,000 runs, PostgreSQL (median of 5)",
       "store: 1,000,000 runs, PostgreSQL: capability page", nullptr, kAtMost, 0, 1000, false,
       "≤ 1 s"},
      {"adding a run with its units' rows, 1,000,000 runs, SQLite",
       "store: 1,000,000 runs, SQLite: add a run",
       "store: 1,000,000 runs, SQLite: add a run, no units", kAtMost, 1.2, 0, true,
       "≤ 1.2× the same run without the units' upkeep"},
      {"adding a run with its units' rows, 1,000,000 runs, PostgreSQL",
       "store: 1,000,000 runs, PostgreSQL: add a run",
       "store: 1,000,000 runs, PostgreSQL: add a run, no units", kAtMost, 1.2, 0, true,
       "≤ 1.2× the same run without the units' upkeep"},
      // The line board's page when the store has changed; a screen above the line loads it
      // every 30 seconds.
      {"the line board's page of the line now, 1,000,000 runs, PostgreSQL (median of 5)",
       "store: 1,000,000 runs, PostgreSQL: line page", nullptr, kAtMost, 0, 100, false, "≤ 100 ms"},
      {"the line board's page of the line now, 1,000,000 runs, SQLite (median of 5)",
       "store: 1,000,000 runs, SQLite: line page", nullptr, kNone, 0, 0, false, "(information)"},
      {"making a store of 1,000,000 runs in SQL, SQLite",
       "store: 1,000,000 runs, SQLite: generation", nullptr, kNone, 0, 0, false, "(information)"},
      {"making a store of 1,000,000 runs in SQL, PostgreSQL",
       "store: 1,000,000 runs, PostgreSQL: generation", nullptr, kNone, 0, 0, false,
       "(information)"},
      // A line's truth minutes old at most: a run's row on the line's store soon after its end
      // while the server is there.
      {"ten stations, a run a second each: run's end → its row on the line's store "
       "(median / p99 / max)",
       "forwarding: delay", nullptr, kAtMost, 0, 5, false, "p99 ≤ 5 s"},
  };
  return budgets;
}

}  // namespace kovit::bench
