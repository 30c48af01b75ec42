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

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/display_server.h"
#include "bench/measure.h"
#include "bench/probes.h"
#include "bench/production_run.h"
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
constexpr double kChangingXCpuBefore = 1.55;     // the X server, measured alongside
constexpr double kByteMs = 11.0 / 19200 * 1000;  // start, 8 data, parity, stop bits

struct Runs {
  PollingFigures steady_fast, changing_fast, steady_slow, changing_slow;
  PollingFigures steady_fast_other, changing_fast_other;  // the other event dispatcher
  PollingFigures loop_fast, loop_slow;
  PollingFigures bare_fast, bare_slow;
  double startup_x = 0, startup_x_bare = 0, startup_offscreen = 0, startup_offscreen_bare = 0;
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
  PollingFigures combined = rounds.front();  // latency and the dispatcher's name
  combined.cpu_percent = median([](const PollingFigures& f) { return f.cpu_percent; });
  combined.x_cpu_percent = median([](const PollingFigures& f) { return f.x_cpu_percent; });
  combined.jitter_ms.median = median([](const PollingFigures& f) { return f.jitter_ms.median; });
  combined.jitter_ms.p99 = median([](const PollingFigures& f) { return f.jitter_ms.p99; });
  for (const auto& round : rounds) {
    combined.calls_per_tick = std::max(combined.calls_per_tick, round.calls_per_tick);
    combined.paints_per_tick = std::max(combined.paints_per_tick, round.paints_per_tick);
    combined.jitter_ms.max = std::max(combined.jitter_ms.max, round.jitter_ms.max);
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
    std::vector<PollingFigures> taken;
  };
  const auto tester = Probe::kTesterWindow;
  std::vector<Planned> plan = {
      {&runs.loop_fast, {Probe::kFloorLoop, 10, false, "program", true}, {}},
      {&runs.bare_fast, {Probe::kBareWindow, 10}, {}},
      {&runs.steady_fast, {tester, 10, false, "program", true}, {}},
      {&runs.changing_fast, {tester, 10, true}, {}},
      {&runs.steady_fast_other, {tester, 10, false, "other"}, {}},
      {&runs.changing_fast_other, {tester, 10, true, "other"}, {}},
      {&runs.loop_slow, {Probe::kFloorLoop, 500, false, "program", true}, {}},
      {&runs.bare_slow, {Probe::kBareWindow, 500}, {}},
      {&runs.steady_slow, {tester, 500, false, "program", true}, {}},
      {&runs.changing_slow, {tester, 500, true}, {}},
  };
  for (int round = 0; round < rounds; ++round) {
    std::fprintf(stderr, "round %d of %d...\n", round + 1, rounds);
    for (auto& planned : plan) {
      PollingRun run = planned.run;
      run.latency = run.latency && round == 0;
      planned.taken.push_back(MeasurePolling(setup, run));
    }
  }
  for (auto& planned : plan) *planned.into = Combine(planned.taken);
  std::fprintf(stderr, "start-up...\n");
  runs.startup_x = MeasureStartupMs(setup, true, false, startups);
  runs.startup_x_bare = MeasureStartupMs(setup, false, false, startups);
  runs.startup_offscreen = MeasureStartupMs(setup, true, true, startups);
  runs.startup_offscreen_bare = MeasureStartupMs(setup, false, true, startups);
  return runs;
}

// A row for a polling figure; `value` picks it from the run and its floor's run.
template <typename Value, typename Budget>
void PollingRow(Table& table, const std::string& measure, const PollingFigures& run,
                const PollingFigures* floor, Value value, const std::string& budget_text,
                Budget met) {
  if (!run.ok || (floor && !floor->ok)) {
    table.AddFailure(measure, !run.ok ? run.failure : "floor: " + floor->failure);
    return;
  }
  const double result = value(run);
  const double base = floor ? value(*floor) : 0;
  table.Add({measure, Percent(result), floor ? Percent(base) : "", floor ? Ratio(result, base) : "",
             budget_text, met(result, base)});
}

Table BuildTable(const Runs& r) {
  Table table;
  auto cpu = [](const PollingFigures& f) { return f.cpu_percent; };
  auto x_cpu = [](const PollingFigures& f) { return f.x_cpu_percent; };

  PollingRow(table, "process CPU, inputs steady, 10 ms", r.steady_fast, &r.loop_fast, cpu,
             "≤ 1.1× C loop", [](double v, double f) { return v <= 1.1 * f; });
  PollingRow(table, "process CPU, an input changing every tick, 10 ms", r.changing_fast,
             &r.loop_fast, cpu, Format("≤ %.2f %% (half of before)", kChangingCpuBefore / 2),
             [](double v, double) { return v <= kChangingCpuBefore / 2; });
  // Two ticks a second cost a few hundredths of a per cent of a core, where the noise of a
  // shared machine is as large: a tighter bound would flip from run to run.
  PollingRow(table, "process CPU, inputs steady, 500 ms", r.steady_slow, &r.bare_slow, cpu,
             "≤ 2× bare Qt window", [](double v, double f) { return v <= 2 * f; });
  // Two ticks a second find the caches cold: a changing tick costs more here than at 10 ms.
  PollingRow(table, "process CPU, an input changing every tick, 500 ms", r.changing_slow,
             &r.bare_slow, cpu, "≤ 3× bare Qt window",
             [](double v, double f) { return v <= 3 * f; });
  PollingRow(table, "X server CPU, inputs steady, 10 ms", r.steady_fast, &r.bare_fast, x_cpu,
             "≤ bare Qt window + 0.05 %", [](double v, double f) { return v <= f + 0.05; });
  PollingRow(table, "X server CPU, an input changing every tick, 10 ms", r.changing_fast,
             &r.bare_fast, x_cpu, Format("≤ %.2f %% (before)", kChangingXCpuBefore),
             [](double v, double) { return v <= kChangingXCpuBefore; });

  if (r.changing_fast.ok && r.bare_fast.ok) {
    const double paints = r.changing_fast.paints_per_tick;
    table.Add({"widgets painted per tick, an input changing every tick, 10 ms",
               Format("%.2f", paints), Format("%.2f", r.bare_fast.paints_per_tick), "",
               "≤ 2 (the input's lamp, its relay's lamp)", paints <= 2.0});
  }
  if (r.changing_fast.ok && r.loop_fast.ok) {
    const double calls = r.changing_fast.calls_per_tick;
    const double floor = r.loop_fast.calls_per_tick;
    table.Add({"calls into the C library per tick, both lines open, a reply waiting",
               Format("%.2f", calls), Format("%.2f", floor), Ratio(calls, floor), "≤ 3",
               calls <= 3.0});
  }
  for (const auto& [run, floor, interval] : {std::tuple{&r.steady_fast, &r.loop_fast, 10},
                                             std::tuple{&r.steady_slow, &r.loop_slow, 500}}) {
    const std::string at = std::to_string(interval) + " ms";
    if (!run->ok || run->latency_samples == 0 || !floor->ok || floor->latency_samples == 0) {
      table.AddFailure("input → relay latency, " + at, run->ok ? floor->failure : run->failure);
      continue;
    }
    // The design reads each reply one tick after its poll: two intervals and the wire's
    // time bound it, for the C loop as for the window.
    const double bound = 2 * interval + 3 * kByteMs;
    table.Add({"input → relay latency, " + at + " (median / p99 / max)", Spread(run->latency_ms),
               Spread(floor->latency_ms), Ratio(run->latency_ms.p99, floor->latency_ms.p99),
               Format("p99 ≤ %.2f ms (2 intervals + 3 bytes)", bound),
               run->latency_ms.p99 <= bound});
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
    table.Add({measure, Spread(run->jitter_ms), Spread(floor->jitter_ms),
               Ratio(run->jitter_ms.p99, floor->jitter_ms.p99), "p99 ≤ 2× bare window's + 1 ms",
               run->jitter_ms.p99 <= 2 * floor->jitter_ms.p99 + 1});
  }
  for (const auto& [measure, value, floor] :
       {std::tuple{"start-up to the first shown window, X", r.startup_x, r.startup_x_bare},
        std::tuple{"start-up to the first shown window, offscreen", r.startup_offscreen,
                   r.startup_offscreen_bare}}) {
    if (value <= 0 || floor <= 0) {
      table.AddFailure(measure, "a start-up did not show its window");
      continue;
    }
    table.Add({measure, Format("%.1f ms", value), Format("%.1f ms", floor), Ratio(value, floor),
               "≤ 1.2× bare Qt window", value <= 1.2 * floor});
  }
  if (r.changing_fast.ok && r.bare_fast.ok) {
    const double peak = r.changing_fast.peak_rss_kib / 1024.0;
    const double floor = r.bare_fast.peak_rss_kib / 1024.0;
    table.Add({"peak resident memory, polling at 10 ms", Format("%.1f MiB", peak),
               Format("%.1f MiB", floor), Ratio(peak, floor), "≤ 1.5× bare Qt window",
               peak <= 1.5 * floor});
  }
  // The event dispatcher: the program's against the other, each way of running at 10 ms.
  // The two differ by less than their figures move from run to run (a fifth steady, a
  // third with an input changing); the bounds catch a choice that has gone plainly wrong.
  for (const auto& [chosen, other, how, cpu_bound] :
       {std::tuple{&r.steady_fast, &r.steady_fast_other, "inputs steady", 1.3},
        std::tuple{&r.changing_fast, &r.changing_fast_other, "an input changing every tick",
                   1.6}}) {
    const std::string measure = std::string("event dispatcher, process CPU, ") + how + ", 10 ms";
    if (!chosen->ok || !other->ok) {
      table.AddFailure(measure, chosen->ok ? other->failure : chosen->failure);
      continue;
    }
    table.Add({measure, Percent(chosen->cpu_percent) + " " + chosen->dispatcher,
               Percent(other->cpu_percent) + " " + other->dispatcher,
               Ratio(chosen->cpu_percent, other->cpu_percent),
               Format("≤ %.1f× the other", cpu_bound),
               chosen->cpu_percent <= cpu_bound * other->cpu_percent});
    table.Add({"event dispatcher, jitter p99, " + std::string(how) + ", 10 ms",
               Format("%.3f ms", chosen->jitter_ms.p99), Format("%.3f ms", other->jitter_ms.p99),
               Ratio(chosen->jitter_ms.p99, other->jitter_ms.p99), "≤ 2× the other's + 0.5 ms",
               chosen->jitter_ms.p99 <= 2 * other->jitter_ms.p99 + 0.5});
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
               Ratio(figures.run_ms, figures.floor_ms),
               full ? "≤ 1.3× floor, < 400 ms" : "≤ 1.3× floor",
               figures.run_ms <= 1.3 * figures.floor_ms && in_time});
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
  if (production_only) {
    Table table;
    AddProductionRows(table, 9);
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
  int rounds = 3;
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
  const Runs runs = Measure(setup, rounds, quick ? 3 : 7);
  Table table = BuildTable(runs);
  AddProductionRows(table, quick ? 3 : 9);
  table.Print();
  PrintFloors(runs);
  const auto missed = table.Missed();
  if (missed.empty()) {
    std::printf("\nEvery budget met.\n");
    return 0;
  }
  std::printf("\nBudgets missed:\n");
  for (const auto& measure : missed) std::printf("  %s\n", measure.c_str());
  return 1;
}
