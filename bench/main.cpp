// kovit-bench: measures the tester as the operator runs it, checks each figure against its
// budget, and exits non-zero naming every budget missed.
//   kovit-bench            the whole table (about four minutes)
//   kovit-bench --quick    shorter stretches, for a look while working
//   kovit-bench --soak M   the window polling at 10 ms for M minutes, its memory printed
//   kovit-bench --production   the production test's rows alone (a few seconds)
// The windows go to an Xvfb the benchmark starts for itself; the modules are the simulator
// on pseudo-terminals. No real port is used.
#include <sys/utsname.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/display_server.h"
#include "bench/measure.h"
#include "bench/probes.h"
#include "bench/production_run.h"
#include "bench/store_rows.h"
#include "bench/table.h"

namespace {

using namespace kovit::bench;

std::string CpuModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

std::string SelfPath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "";
}

struct RemovedAtExit {
  std::filesystem::path path;
  explicit RemovedAtExit(const char* where) : path(where) {}
  ~RemovedAtExit() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

std::string Percent(double value) {
  return Format("%.2f %%", value);
}

std::string Spread(const Summary& s) {
  char text[96];
  std::snprintf(text, sizeof text, "%.3f / %.3f / %.3f ms", s.median, s.p99, s.max);
  return text;
}

// What the tester cost before the repaint work, measured the same way on this kind of
// machine: the window with an input changing every tick at 10 ms.
constexpr double kChangingCpuBefore = 7.65;
constexpr double kChangingXCpuBefore = 1.55;  // the X server, measured alongside

struct Runs {
  PollingFigures steady_fast, changing_fast, steady_slow, changing_slow;
  PollingFigures steady_fast_other, changing_fast_other;  // the other event dispatcher
  PollingFigures loop_fast, loop_slow;
  PollingFigures bare_fast, bare_slow;
  // Each run's rounds, for the spread of a floor across them.
  std::map<const PollingFigures*, std::vector<PollingFigures>> rounds;
  StartupFigures startup_x, startup_offscreen;
};

// One figure from several rounds of the same run: the medians of the rates, the worst of
// the counts that have a ceiling.
PollingFigures Combine(const std::vector<PollingFigures>& rounds) {
  for (const auto& round : rounds) {
    if (!round.ok) return round;
  }
  auto median = [&](auto field) {
    std::vector<double> values;
    for (const auto& round : rounds) values.push_back(field(round));
    return Summarise(values).median;
  };
  PollingFigures combined = rounds.front();  // the dispatcher's name
  combined.cpu_percent = median([](const PollingFigures& f) { return f.cpu_percent; });
  combined.x_cpu_percent = median([](const PollingFigures& f) { return f.x_cpu_percent; });
  combined.jitter_ms.median = median([](const PollingFigures& f) { return f.jitter_ms.median; });
  combined.jitter_ms.p99 = median([](const PollingFigures& f) { return f.jitter_ms.p99; });
  if (combined.latency_samples > 0) {
    combined.latency_ms.median =
        median([](const PollingFigures& f) { return f.latency_ms.median; });
    combined.latency_ms.p99 = median([](const PollingFigures& f) { return f.latency_ms.p99; });
  }
  for (const auto& round : rounds) {
    combined.calls_per_tick = std::max(combined.calls_per_tick, round.calls_per_tick);
    combined.paints_per_tick = std::max(combined.paints_per_tick, round.paints_per_tick);
    combined.jitter_ms.max = std::max(combined.jitter_ms.max, round.jitter_ms.max);
    combined.latency_ms.max = std::max(combined.latency_ms.max, round.latency_ms.max);
    combined.peak_rss_kib = std::max(combined.peak_rss_kib, round.peak_rss_kib);
  }
  return combined;
}

// Every polling run, in rounds: a machine that is busy for a while then weighs on all of
// them alike, and each figure is the median of its rounds.
Runs Measure(const Setup& setup, int rounds, int startups) {
  Runs runs;
  struct Planned {
    PollingFigures* into;
    PollingRun run;
  };
  const auto tester = Probe::kTesterWindow;
  const std::vector<Planned> plan = {
      {&runs.loop_fast, {Probe::kFloorLoop, 10, false, "program", true}},
      {&runs.bare_fast, {Probe::kBareWindow, 10}},
      {&runs.steady_fast, {tester, 10, false, "program", true}},
      {&runs.changing_fast, {tester, 10, true}},
      {&runs.steady_fast_other, {tester, 10, false, "other"}},
      {&runs.changing_fast_other, {tester, 10, true, "other"}},
      {&runs.loop_slow, {Probe::kFloorLoop, 500, false, "program", true}},
      {&runs.bare_slow, {Probe::kBareWindow, 500}},
      {&runs.steady_slow, {tester, 500, false, "program", true}},
      {&runs.changing_slow, {tester, 500, true}},
  };
  for (int round = 0; round < rounds; ++round) {
    std::fprintf(stderr, "round %d of %d...\n", round + 1, rounds);
    for (const auto& planned : plan) {
      runs.rounds[planned.into].push_back(MeasurePolling(setup, planned.run));
    }
  }
  for (const auto& planned : plan) *planned.into = Combine(runs.rounds[planned.into]);
  std::fprintf(stderr, "start-up...\n");
  runs.startup_x = MeasureStartups(setup, false, rounds, startups);
  runs.startup_offscreen = MeasureStartups(setup, true, rounds, startups);
  return runs;
}

// A floor's figure in each of its rounds.
template <typename Value>
std::vector<double> PerRound(const Runs& r, const PollingFigures& floor, Value value) {
  std::vector<double> values;
  for (const auto& round : r.rounds.at(&floor)) values.push_back(value(round));
  return values;
}

std::string SpreadText(double spread) {
  return std::isinf(spread) ? "one round" : Format("%.0f %%", spread * 100);
}

// A row held to `ratio` times its floor: undecided when the floor moved across the rounds
// by more than the budget's margin.
void RatioRow(Table& table, const std::string& measure, const std::string& result,
              const std::string& floor_text, double value, double floor, double spread,
              double ratio, const std::string& floor_name) {
  table.Add({measure, result, floor_text, Ratio(value, floor), SpreadText(spread),
             Format("≤ %.3g× ", ratio) + floor_name,
             Judge(value <= ratio * floor, spread, ratio - 1)});
}

void CpuRow(Table& table, const Runs& r, const std::string& measure, const PollingFigures& run,
            const PollingFigures& floor, double ratio, const std::string& floor_name) {
  if (!run.ok || !floor.ok) {
    table.AddFailure(measure, !run.ok ? run.failure : "floor: " + floor.failure);
    return;
  }
  const auto cpu = [](const PollingFigures& f) { return f.cpu_percent; };
  RatioRow(table, measure, Percent(run.cpu_percent), Percent(floor.cpu_percent), run.cpu_percent,
           floor.cpu_percent, RelativeSpread(PerRound(r, floor, cpu)), ratio, floor_name);
}

Table BuildTable(const Runs& r) {
  Table table;
  CpuRow(table, r, "process CPU, inputs steady, 10 ms", r.steady_fast, r.bare_fast, 1.1,
         "bare Qt window");
  // For reference: the same against plain C, which no Qt program can match.
  if (r.steady_fast.ok && r.loop_fast.ok) {
    table.Add({"process CPU, inputs steady, 10 ms, against the C loop",
               Percent(r.steady_fast.cpu_percent), Percent(r.loop_fast.cpu_percent),
               Ratio(r.steady_fast.cpu_percent, r.loop_fast.cpu_percent), "", "(no budget)",
               Table::Verdict::kNone});
  }
  if (r.changing_fast.ok) {
    table.Add({"process CPU, an input changing every tick, 10 ms",
               Percent(r.changing_fast.cpu_percent), "", "", "",
               Format("≤ %.2f %% (half of before)", kChangingCpuBefore / 2),
               r.changing_fast.cpu_percent <= kChangingCpuBefore / 2 ? Table::Verdict::kMet
                                                                     : Table::Verdict::kMissed});
  }
  // Two ticks a second cost a few hundredths of a per cent of a core, where the noise of a
  // shared machine is as large.
  CpuRow(table, r, "process CPU, inputs steady, 500 ms", r.steady_slow, r.bare_slow, 2,
         "bare Qt window");
  // Two ticks a second find the caches cold: a changing tick costs more here than at 10 ms.
  CpuRow(table, r, "process CPU, an input changing every tick, 500 ms", r.changing_slow,
         r.bare_slow, 3, "bare Qt window");
  if (r.steady_fast.ok && r.bare_fast.ok) {
    const double x = r.steady_fast.x_cpu_percent;
    const double floor = r.bare_fast.x_cpu_percent;
    table.Add({"X server CPU, inputs steady, 10 ms", Percent(x), Percent(floor), "", "",
               "≤ bare Qt window + 0.05 %",
               x <= floor + 0.05 ? Table::Verdict::kMet : Table::Verdict::kMissed});
  }
  if (r.changing_fast.ok) {
    const double x = r.changing_fast.x_cpu_percent;
    table.Add({"X server CPU, an input changing every tick, 10 ms", Percent(x), "", "", "",
               Format("≤ %.2f %% (before)", kChangingXCpuBefore),
               x <= kChangingXCpuBefore ? Table::Verdict::kMet : Table::Verdict::kMissed});
  }
  if (r.changing_fast.ok) {
    const double paints = r.changing_fast.paints_per_tick;
    table.Add({"widgets painted per tick, an input changing every tick, 10 ms",
               Format("%.2f", paints), "", "", "", "≤ 2 (the input's lamp, its relay's lamp)",
               paints <= 2.0 ? Table::Verdict::kMet : Table::Verdict::kMissed});
  }
  if (r.changing_fast.ok && r.loop_fast.ok) {
    const double calls = r.changing_fast.calls_per_tick;
    const double floor = r.loop_fast.calls_per_tick;
    table.Add({"calls into the C library per tick, both lines open, a reply waiting",
               Format("%.2f", calls), Format("%.2f", floor), Ratio(calls, floor), "", "≤ 3",
               calls <= 3.0 ? Table::Verdict::kMet : Table::Verdict::kMissed});
  }
  for (const auto& [run, floor, interval] : {std::tuple{&r.steady_fast, &r.loop_fast, 10},
                                             std::tuple{&r.steady_slow, &r.loop_slow, 500}}) {
    const std::string at = std::to_string(interval) + " ms";
    if (!run->ok || run->latency_samples == 0 || !floor->ok || floor->latency_samples == 0) {
      table.AddFailure("input → relay latency, " + at, run->ok ? floor->failure : run->failure);
      continue;
    }
    const auto p99 = [](const PollingFigures& f) { return f.latency_ms.p99; };
    RatioRow(table, "input → relay latency, " + at + " (median / p99 / max)",
             Spread(run->latency_ms), Spread(floor->latency_ms), run->latency_ms.p99,
             floor->latency_ms.p99, RelativeSpread(PerRound(r, *floor, p99)), 1.1, "C loop's p99");
  }
  for (const auto& [run, floor, interval] : {std::tuple{&r.steady_fast, &r.bare_fast, 10},
                                             std::tuple{&r.steady_slow, &r.bare_slow, 500}}) {
    const std::string measure = "timer jitter, |period − interval|, " + std::to_string(interval) +
                                " ms (median / p99 / max)";
    if (!run->ok || !floor->ok) {
      table.AddFailure(measure, run->ok ? floor->failure : run->failure);
      continue;
    }
    // A 99th percentile of a few hundred periods moves by a millisecond from run to run on a
    // shared machine; a tick that kept the loop waiting would pass the bound every time.
    const double p99 = run->jitter_ms.p99;
    table.Add(
        {measure, Spread(run->jitter_ms), Spread(floor->jitter_ms),
         Ratio(p99, floor->jitter_ms.p99), "", "p99 ≤ 2× bare window's + 1 ms",
         p99 <= 2 * floor->jitter_ms.p99 + 1 ? Table::Verdict::kMet : Table::Verdict::kMissed});
  }
  for (const auto& [where, figures] :
       {std::pair{"X", &r.startup_x}, std::pair{"offscreen", &r.startup_offscreen}}) {
    const std::string measure = std::string("start-up to the first shown window, ") + where;
    if (!figures->ok) {
      table.AddFailure(measure, "a start-up did not show its window");
      continue;
    }
    const double tester = Summarise(figures->tester_ms).median;
    const double controls = Summarise(figures->controls_ms).median;
    const double blank = Summarise(figures->blank_ms).median;
    RatioRow(table, measure, Format("%.1f ms", tester), Format("%.1f ms", controls), tester,
             controls, RelativeSpread(figures->controls_ms), 1.15,
             "the same controls with no logic");
    table.Add({measure + ", against a blank window", Format("%.1f ms", tester),
               Format("%.1f ms", blank), Ratio(tester, blank),
               SpreadText(RelativeSpread(figures->blank_ms)), "(no budget)",
               Table::Verdict::kNone});
  }
  if (r.changing_fast.ok && r.bare_fast.ok) {
    const double peak = r.changing_fast.peak_rss_kib / 1024.0;
    const double floor = r.bare_fast.peak_rss_kib / 1024.0;
    table.Add({"peak resident memory, polling at 10 ms", Format("%.1f MiB", peak),
               Format("%.1f MiB", floor), Ratio(peak, floor), "", "≤ 1.5× bare Qt window",
               peak <= 1.5 * floor ? Table::Verdict::kMet : Table::Verdict::kMissed});
  }
  // The event dispatcher: the program's against the other, each way of running at 10 ms.
  // The two differ by less than their figures move from run to run; the bounds catch a
  // choice that has gone plainly wrong.
  for (const auto& [chosen, other, how, cpu_bound] :
       {std::tuple{&r.steady_fast, &r.steady_fast_other, "inputs steady", 1.3},
        std::tuple{&r.changing_fast, &r.changing_fast_other, "an input changing every tick",
                   1.6}}) {
    const std::string measure = std::string("event dispatcher, process CPU, ") + how + ", 10 ms";
    if (!chosen->ok || !other->ok) {
      table.AddFailure(measure, chosen->ok ? other->failure : chosen->failure);
      continue;
    }
    const auto cpu = [](const PollingFigures& f) { return f.cpu_percent; };
    RatioRow(table, measure, Percent(chosen->cpu_percent) + " " + chosen->dispatcher,
             Percent(other->cpu_percent) + " " + other->dispatcher, chosen->cpu_percent,
             other->cpu_percent, RelativeSpread(PerRound(r, *other, cpu)), cpu_bound, "the other");
    table.Add({"event dispatcher, jitter p99, " + std::string(how) + ", 10 ms",
               Format("%.3f ms", chosen->jitter_ms.p99), Format("%.3f ms", other->jitter_ms.p99),
               Ratio(chosen->jitter_ms.p99, other->jitter_ms.p99), "", "≤ 2× the other's + 0.5 ms",
               chosen->jitter_ms.p99 <= 2 * other->jitter_ms.p99 + 0.5 ? Table::Verdict::kMet
                                                                       : Table::Verdict::kMissed});
  }
  return table;
}

// The production test's rows: a good pair's full and quick run against their floors.
void AddProductionRows(Table& table, int runs) {
  for (const bool full : {true, false}) {
    const std::string measure = std::string("production test, a good pair, ") +
                                (full ? "full set (18 steps)" : "quick set (4 steps)");
    const ProductionFigures figures = MeasureProductionRun(full, runs);
    if (!figures.ok) {
      table.AddFailure(measure, figures.failure);
      continue;
    }
    // A full run must also beat an absolute bound: the line's takt time is built on it.
    const bool in_time = !full || figures.run_ms < 400;
    table.Add({measure + " (median of " + std::to_string(runs) + ")",
               Format("%.1f ms", figures.run_ms), Format("%.1f ms", figures.floor_ms),
               Ratio(figures.run_ms, figures.floor_ms), "",
               full ? "≤ 1.3× floor, < 400 ms" : "≤ 1.3× floor",
               figures.run_ms <= 1.3 * figures.floor_ms && in_time ? Table::Verdict::kMet
                                                                   : Table::Verdict::kMissed});
  }
}

// The floors' own figures, under the table.
void PrintFloors(const Runs& r) {
  std::printf("\nFloors (process CPU / X server CPU / jitter median, p99, max):\n");
  for (const auto& [name, run] : {std::pair{"C loop on a timerfd, 10 ms", &r.loop_fast},
                                  std::pair{"C loop on a timerfd, 500 ms", &r.loop_slow},
                                  std::pair{"bare Qt window with a timer, 10 ms", &r.bare_fast},
                                  std::pair{"bare Qt window with a timer, 500 ms", &r.bare_slow}}) {
    if (!run->ok) {
      std::printf("  %-38s not measured: %s\n", name, run->failure.c_str());
      continue;
    }
    std::printf("  %-38s %.2f %% / %.2f %% / %s\n", name, run->cpu_percent, run->x_cpu_percent,
                Spread(run->jitter_ms).c_str());
  }
}

int RunProbe(char* argv[]) {
  const std::string mode = argv[1];
  if (mode == "--tester-window") return RunTesterWindow(argv);
  if (mode == "--bare-window") return RunBareWindow(argv);
  if (mode == "--floor-loop") return RunFloorLoop(argv);
  if (mode == "--startup") return RunStartup(argv);
  return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc >= 2) {
    if (const int probe = RunProbe(argv); probe != -1) return probe;
  }
  const bool quick = argc >= 2 && std::strcmp(argv[1], "--quick") == 0;
  const bool soak = argc >= 3 && std::strcmp(argv[1], "--soak") == 0;
  const bool production_only = argc >= 2 && std::strcmp(argv[1], "--production") == 0;
  if (argc >= 2 && !quick && !soak && !production_only) {
    std::fprintf(stderr, "usage: kovit-bench [--quick | --soak MINUTES | --production]\n");
    return 2;
  }
  // The store's rows read and write files through Qt.
  QCoreApplication application(argc, argv);
  if (production_only) {
    Table table;
    AddProductionRows(table, 9);
    AddStoreRows(table, 100000);
    table.Print();
    return table.Missed().empty() ? 0 : 1;
  }

  DisplayServer display;
  if (!display.Started()) {
    std::fprintf(stderr, "kovit-bench: could not start Xvfb (package xvfb)\n");
    return 2;
  }
  char runtime[] = "/tmp/kovit-bench-XXXXXX";
  if (mkdtemp(runtime) == nullptr) {
    std::perror("kovit-bench: mkdtemp");
    return 2;
  }
  const RemovedAtExit runtime_directory(runtime);
  Setup setup;
  setup.runtime_directory = runtime;
  setup.self = SelfPath();
  setup.display = display.Name();
  setup.display_server = display.Pid();
  if (soak) return RunSoak(setup, std::atof(argv[2]));
  // Five rounds: on this kind of machine the floors' own spread across five rounds of 5 s
  // stays under the budgets' margins where three did not.
  int rounds = 5;
  setup.seconds = 5;
  if (quick) {
    rounds = 1;
    setup.seconds = 3;
    setup.latency_samples_fast = 30;
    setup.latency_samples_slow = 4;
  }

  utsname system{};
  uname(&system);
  std::printf(
      "Machine: %s, %ld cores, %s %s; each figure the median of %d rounds of %.0f s, "
      "X on Xvfb %s\n\n",
      CpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN), system.sysname, system.release, rounds,
      setup.seconds, setup.display.c_str());
  // Nine start-ups of each window a round: a start-up's time moves by a tenth from one to
  // the next on a shared machine, and the median of three still moved a round's ratio by
  // more than the budget's margin.
  const Runs runs = Measure(setup, rounds, quick ? 2 : 9);
  Table table = BuildTable(runs);
  AddProductionRows(table, quick ? 3 : 9);
  AddStoreRows(table, quick ? 10000 : 100000);
  table.Print();
  PrintFloors(runs);
  const auto missed = table.Missed();
  const auto undecided = table.With(Table::Verdict::kUndecided);
  if (missed.empty()) {
    if (undecided.empty()) {
      std::printf("\nEvery budget met.\n");
    } else {
      std::printf("\nNo budget missed; undecided, their floors moving more than the margin:\n");
      for (const auto& measure : undecided) std::printf("  %s\n", measure.c_str());
    }
    return 0;
  }
  std::printf("\nBudgets missed:\n");
  for (const auto& measure : missed) std::printf("  %s\n", measure.c_str());
  return 1;
}
