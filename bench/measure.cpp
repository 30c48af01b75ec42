/*
 * Runs this program again as probe processes and turns the lines they print into figures. A
 * polling run starts a module simulator and a probe on its lines, waits for the ready line, can
 * time input changes, and then encloses a steady stretch between the mark and report commands. The
 * probe reports its own use, while the display server's CPU is read from here over the same
 * stretch. Start-ups are timed one process at a time, and the soak samples the memory of a single
 * long-lived probe.
 */
#include "bench/measure.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "bench/child_process.h"
#include "bench/proc_stats.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::bench {

namespace {

using namespace std::chrono_literals;
using Environment = std::vector<std::pair<std::string, std::string>>;

std::map<std::string, double> ParseReport(const std::string& line) {
  std::map<std::string, double> figures;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    if (const auto equals = word.find('='); equals != std::string::npos) {
      // Splits at the first equals sign, so jitter_p99=0.45 stores 0.45 under jitter_p99. Words
      // without one are skipped, and a repeated name keeps its last value.
      figures[word.substr(0, equals)] = std::atof(word.c_str() + equals + 1);
    }
  }
  return figures;
}

Environment DisplayEnvironment(const Setup& setup, bool offscreen) {
  Environment environment = {{"XDG_RUNTIME_DIR", setup.runtime_directory}};
  if (offscreen) {
    environment.emplace_back("QT_QPA_PLATFORM", "offscreen");
  } else {
    environment.emplace_back("QT_QPA_PLATFORM", "xcb");
    environment.emplace_back("DISPLAY", setup.display);
  }
  return environment;
}

// The order is a contract with the probe's own argument reading. The bare window gets no module
// paths, and the floor loop gets no dispatcher.
std::vector<std::string> ProbeArguments(const Setup& setup, const PollingRun& run,
                                        const simulator::ModuleSimulator& modules) {
  const std::string interval = std::to_string(run.interval_ms);
  switch (run.probe) {
    case Probe::kTesterWindow:
      return {setup.self,          "--tester-window", modules.AlarmPath(),
              modules.RelayPath(), interval,          run.dispatcher};
    case Probe::kBareWindow:
      return {setup.self, "--bare-window", interval, run.dispatcher};
    case Probe::kFloorLoop:
      return {setup.self, "--floor-loop", modules.AlarmPath(), modules.RelayPath(), interval};
  }
  return {};
}

double Milliseconds(simulator::Clock::duration span) {
  return std::chrono::duration<double, std::milli>(span).count();
}

// Input 1 changes at a random point of the tick cycle; the sample is the time to the
// first relay byte that carries relay 1 in the new state.
Summary MeasureLatency(simulator::ModuleSimulator& modules, int interval_ms, int samples,
                       int& taken) {
  // The fixed seed gives runs at the same interval the same sequence of phases, which keeps them
  // comparable.
  std::mt19937 random(12345);
  // Covers one whole interval in microseconds: 0 to 10000 at 10 ms.
  std::uniform_int_distribution<int> phase_us(0, interval_ms * 1000);
  std::vector<double> latencies;
  std::uint8_t inputs = modules.Inputs();
  for (int sample = 0; sample < samples; ++sample) {
    std::this_thread::sleep_for(std::chrono::microseconds(phase_us(random)));
    inputs ^= 0x01;
    // Counted before the change so that no byte sent after it can be missed. Bytes that slip in
    // between are dropped by the comparison with the time of the change.
    const std::size_t seen = modules.RelayByteCount();
    modules.SetInputs(inputs);
    const auto changed = modules.InputsChangedAt();
    // Four intervals plus a second: 1.04 s at 10 ms, 3 s at 500 ms.
    const auto deadline = simulator::Clock::now() + 4ms * interval_ms + 1s;
    bool followed = false;
    while (!followed && simulator::Clock::now() < deadline) {
      // This pause does not blur the result, since the latency comes from the byte's own time
      // stamp and not from when the loop finds it.
      std::this_thread::sleep_for(200us);
      for (const auto& [at, byte] : modules.RelayBytes(seen)) {
        if ((byte & 0x01) == (inputs & 0x01) && at >= changed) {
          latencies.push_back(Milliseconds(at - changed));
          followed = true;
          break;
        }
      }
    }
  }
  // A change that no byte followed in time leaves no entry, so this can be less than the samples
  // asked for.
  taken = static_cast<int>(latencies.size());
  return Summarise(latencies);
}

}  // namespace

PollingFigures MeasurePolling(const Setup& setup, const PollingRun& run) {
  PollingFigures figures;
  // Declared before the probe so that it is destroyed after it: the probe's lines must exist for
  // as long as the probe runs.
  simulator::ModuleSimulator modules;
  ChildProcess probe(ProbeArguments(setup, run, modules), DisplayEnvironment(setup, false));
  const auto ready = probe.ReadLine(30s);
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test. The rest of the line, after these six characters, names the dispatcher.
  if (!ready || ready->rfind("ready ", 0) != 0) {
    figures.failure = "the probe never became ready";
    return figures;
  }
  figures.dispatcher = ready->substr(6);
  std::this_thread::sleep_for(1s);  // past start-up's first paints and allocations

  if (run.latency) {
    figures.latency_ms = MeasureLatency(
        modules, run.interval_ms,
        run.interval_ms < 100 ? setup.latency_samples_fast : setup.latency_samples_slow,
        figures.latency_samples);
    // Latency sampling leaves input 1 wherever the last sample put it. Three intervals, 30 ms at
    // 10 ms, give the probe time to follow the reset before the stretch begins.
    modules.SetInputs(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * run.interval_ms));
  }
  // Switched on only after the latency samples, which need input 1 to change at their own command
  // and at no other time.
  if (run.input_changing) {
    simulator::AlarmBehaviour changing;
    changing.flip_after_reply = 0x01;
    modules.SetAlarmBehaviour(changing);
  }

  probe.Send("mark");
  // A timeout yields no value, which also differs from "ok". Waiting for the answer keeps the
  // readings below from starting before the probe has taken the mark.
  if (probe.ReadLine(10s) != "ok") {
    figures.failure = "the probe did not answer";
    return figures;
  }
  const double x_before = ProcessCpuSeconds(setup.display_server);
  const double wall_before = MonotonicSeconds();
  std::this_thread::sleep_for(std::chrono::duration<double>(setup.seconds));
  probe.Send("report");
  const auto report = probe.ReadLine(10s);
  const double x_cpu = ProcessCpuSeconds(setup.display_server) - x_before;
  // Measured here and not taken from the report, because the server's CPU readings span this
  // process's interval, including the wait for the answer.
  const double wall = MonotonicSeconds() - wall_before;
  if (!report) {
    figures.failure = "the probe sent no report";
    return figures;
  }
  // Not const, since looking up a name the report lacks inserts it as 0.
  auto values = ParseReport(*report);
  // A single tick has no period, so at least two are needed for any jitter. The figures below mean
  // something only when this holds.
  figures.ok = values["ticks"] > 1;
  if (!figures.ok) figures.failure = "the probe's timer did not run";
  // CPU seconds over wall seconds: 0.25 s used in 5 s is 5 percent of one core.
  figures.cpu_percent = 100 * values["cpu"] / values["wall"];
  figures.x_cpu_percent = 100 * x_cpu / wall;
  figures.ticks = values["ticks"];
  figures.calls_per_tick = values["calls"] / values["ticks"];
  figures.jitter_ms = {values["jitter_median"], values["jitter_p99"], values["jitter_max"]};
  figures.peak_rss_kib = static_cast<long>(values["peak_rss_kib"]);
  figures.paints_per_tick = values["paints"] / values["ticks"];
  // Finish stands first so that it runs even after a failure, whose text is then kept.
  if (probe.Finish() != 0 && figures.ok) {
    figures.ok = false;
    figures.failure = "the probe did not end cleanly";
  }
  return figures;
}

StartupFigures MeasureStartups(const Setup& setup, bool offscreen, int rounds, int runs) {
  StartupFigures figures;
  const auto once = [&](const char* kind) {
    // Taken before the child exists, so that creating the process counts towards its start-up. It
    // is passed in whole nanoseconds: 12.5 s becomes 12500000000.
    const std::string spawned = std::to_string(static_cast<long long>(MonotonicSeconds() * 1e9));
    ChildProcess probe({setup.self, "--startup", spawned, kind},
                       DisplayEnvironment(setup, offscreen));
    const auto shown = probe.ReadLine(30s);
    probe.Finish();
    // A negative time stands for a start-up that printed nothing within the deadline.
    return shown ? std::atof(shown->c_str()) : -1.0;
  };
  // The first of each only warms the caches.
  for (const char* kind : {"tester", "controls", "bare"}) {
    if (once(kind) < 0) return figures;
  }
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> tester, controls, blank;
    for (int run = 0; run < runs; ++run) {
      // The pairs hold pointers, so the copies made by the loop still fill the vectors above.
      for (auto [kind, into] : {std::pair{"tester", &tester}, std::pair{"controls", &controls},
                                std::pair{"bare", &blank}}) {
        const double ms = once(kind);
        // Leaves ok false, though rounds already completed stay in the figures.
        if (ms < 0) return figures;
        into->push_back(ms);
      }
    }
    // The median keeps one slow start-up from shifting a round: 20, 21 and 35 ms give 21.
    figures.tester_ms.push_back(Summarise(tester).median);
    figures.controls_ms.push_back(Summarise(controls).median);
    figures.blank_ms.push_back(Summarise(blank).median);
  }
  figures.ok = true;
  return figures;
}

int RunSoak(const Setup& setup, double minutes) {
  simulator::ModuleSimulator modules;
  simulator::AlarmBehaviour changing;
  changing.flip_after_reply = 0x01;
  modules.SetAlarmBehaviour(changing);
  // The defaults are what the soak wants: the tester's window at 10 ms.
  PollingRun run;
  ChildProcess probe(ProbeArguments(setup, run, modules), DisplayEnvironment(setup, false));
  if (probe.ReadLine(30s).value_or("").rfind("ready", 0) != 0) return 1;
  std::printf("%8s %12s %12s %10s\n", "second", "rss KiB", "peak KiB", "polls");
  const double started = MonotonicSeconds();
  // Checked only between the ten-second sleeps, so even a tenth of a minute runs the full ten
  // seconds and prints one row.
  while (MonotonicSeconds() - started < minutes * 60) {
    std::this_thread::sleep_for(10s);
    // The simulator lives in this process, and its record would otherwise grow for the whole soak.
    // The memory printed below is the probe's.
    modules.ClearHistory();
    std::printf("%8.0f %12ld %12ld %10zu\n", MonotonicSeconds() - started, ResidentKib(probe.Pid()),
                PeakResidentKib(probe.Pid()), modules.PollsAnswered());
    // Shows each row at once even when the output goes to a file or a pipe.
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace kovit::bench
