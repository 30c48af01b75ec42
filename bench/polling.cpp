/*
 * Measures polling windows, their instruction counts and their start-ups by running probe
 * processes, and files the results by name in the caller's figures. Each polling round starts a
 * fresh simulator and probe for every run that has not failed yet; the quantities gather per run
 * and round, and are condensed once all rounds are over. A failure becomes a reason stored in
 * place of the figures it prevented. Instruction counts take another path: the probe runs under
 * callgrind, and the numbers are read from the dump files it leaves.
 */
#include "bench/polling.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "bench/proc_stats.h"
#include "bench/stats.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::bench {

namespace {

using namespace std::chrono_literals;
using Quantities = std::map<std::string, double>;

// The probe reads these by position: the window, the alarm line, the relay line, then the
// interval.
QStringList ProbeArguments(const PollingRun& run, const simulator::ModuleSimulator& modules) {
  return {run.window == PollingRun::Window::kTester ? "--tester-window" : "--floor-window",
          QString::fromStdString(modules.AlarmPath()), QString::fromStdString(modules.RelayPath()),
          QString::number(run.interval_ms)};
}

Quantities ParseReport(const std::string& line) {
  Quantities figures;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    if (const auto equals = word.find('='); equals != std::string::npos) {
      // The name is what precedes the first equals sign; cpu=0.25 stores 0.25 under cpu.
      figures[word.substr(0, equals)] = std::atof(word.c_str() + equals + 1);
    }
  }
  return figures;
}

double Milliseconds(simulator::Clock::duration span) {
  return std::chrono::duration<double, std::milli>(span).count();
}

// Input 1 changes at a random point of the tick cycle; a sample is the time to the first
// relay byte that carries relay 1 in the new state.
std::vector<double> Latencies(simulator::ModuleSimulator& modules, int interval_ms, int samples) {
  // Seeded with a constant so that every round at one interval waits through the same phases.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> phase_us(0, interval_ms * 1000);
  std::vector<double> latencies;
  std::uint8_t inputs = modules.Inputs();
  for (int sample = 0; sample < samples; ++sample) {
    std::this_thread::sleep_for(std::chrono::microseconds(phase_us(random)));
    inputs ^= 0x01;
    // Read before the inputs change, so that a quick answer is not overlooked. The time check
    // below then drops bytes older than the change.
    const std::size_t seen = modules.RelayByteCount();
    modules.SetInputs(inputs);
    const auto changed = modules.InputsChangedAt();
    // Grows with the interval because the answer waits for a tick: 1.04 s at 10 ms, 3 s at 500 ms.
    const auto deadline = simulator::Clock::now() + 4ms * interval_ms + 1s;
    bool followed = false;
    while (!followed && simulator::Clock::now() < deadline) {
      std::this_thread::sleep_for(200us);
      for (const auto& [at, byte] : modules.RelayBytes(seen)) {
        if ((byte & 0x01) == (inputs & 0x01) && at >= changed) {
          // Both times come from the simulator, so the 200 us between looks adds nothing to the
          // sample.
          latencies.push_back(Milliseconds(at - changed));
          followed = true;
          break;
        }
      }
    }
  }
  return latencies;
}

// One round of a run: its quantities, or why there are none.
std::optional<Quantities> MeasureOnce(const Setup& setup, const PollingRun& run,
                                      std::string& failure) {
  // Outlives the probe, which is declared after it and therefore destroyed first.
  simulator::ModuleSimulator modules;
  ProbeProcess probe(setup.self, ProbeArguments(run, modules), ProbeEnvironment(setup));
  if (probe.ReadLine(30000) != "ready") {
    failure = "the probe never became ready";
    return std::nullopt;
  }
  std::this_thread::sleep_for(1s);  // past start-up's first paints and allocations
  Quantities taken;
  // Latency is sampled only with steady inputs. An input that flips by itself after each reply
  // would make it unclear which change a relay byte answers.
  if (run.input_changing) {
    simulator::AlarmBehaviour changing;
    changing.flip_after_reply = 0x01;
    modules.SetAlarmBehaviour(changing);
  } else {
    const Summary latency = Summarise(
        Latencies(modules, run.interval_ms,
                  run.interval_ms < 100 ? setup.latency_samples_fast : setup.latency_samples_slow));
    // Single changes that went unanswered are merely missing from the samples. The run fails only
    // when no positive latency is left.
    if (latency.max <= 0) {
      failure = "no relay byte followed an input's change";
      return std::nullopt;
    }
    taken["latency median"] = latency.median;
    taken["latency p99"] = latency.p99;
    taken["latency max"] = latency.max;
    // Puts the inputs back to a known state and waits three intervals, 1.5 s at 500 ms, so that
    // the last relay change stays out of the stretch.
    modules.SetInputs(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * run.interval_ms));
  }

  probe.Send("mark");
  // No answer in time compares unequal too. The server's first reading has to come after the mark,
  // or it would cover time the probe does not.
  if (probe.ReadLine(10000) != "ok") {
    failure = "the probe did not answer";
    return std::nullopt;
  }
  const double x_before = ProcessCpuSeconds(pid_t(setup.display_server));
  const double wall_before = MonotonicSeconds();
  std::this_thread::sleep_for(std::chrono::duration<double>(setup.seconds));
  probe.Send("report");
  const auto report = probe.ReadLine(10000);
  const double x_cpu = ProcessCpuSeconds(pid_t(setup.display_server)) - x_before;
  const double wall = MonotonicSeconds() - wall_before;
  // A missing report becomes an empty line, hence no ticks, and is caught by the test below, which
  // still tells the two failures apart.
  Quantities values = ParseReport(report.value_or(""));
  if (values["ticks"] <= 1) {
    failure = report ? "the probe's timer did not run" : "the probe sent no report";
    return std::nullopt;
  }
  // Both values come from the probe, so their ratio covers exactly its own stretch: 0.1 s in 5 s
  // is 2 percent.
  taken["cpu"] = 100 * values["cpu"] / values["wall"];
  taken["X server cpu"] = 100 * x_cpu / wall;
  taken["calls per tick"] = values["calls"] / values["ticks"];
  taken["paints per tick"] = values["paints"] / values["ticks"];
  // From KiB to MiB: 51200 becomes 50.
  taken["peak memory"] = values["peak_rss_kib"] / 1024;
  for (const char* part : {"median", "p99", "max"}) {
    // Turns the report's jitter_p99 into "jitter p99", the form in which SpreadFigure looks it up.
    taken[std::string("jitter ") + part] = values[std::string("jitter_") + part];
  }
  // A probe that ends badly voids the whole round, even though its figures have been read.
  if (probe.Finish() != 0) {
    failure = "the probe did not end cleanly";
    return std::nullopt;
  }
  return taken;
}

// "median / p99 / max" of a spread figure's rounds, its value the p99.
Figure SpreadFigure(std::map<std::string, std::vector<double>>& taken, const std::string& what) {
  // The p99 figure is the base, so its value survives when the text is replaced. Only the format
  // of the maximum carries the unit, which puts it once at the end.
  Figure figure = FromRounds(taken[what + " p99"], "%.3f");
  const Figure median = FromRounds(taken[what + " median"], "%.3f");
  const Figure max = FromRounds(taken[what + " max"], "%.3f ms", true);
  figure.text = median.text + " / " + figure.text + " / " + max.text;
  return figure;
}

std::optional<double> DumpedInstructions(const QString& path) {
  QFile dump(path);
  if (!dump.open(QIODevice::ReadOnly)) return std::nullopt;
  while (!dump.atEnd()) {
    const QByteArray line = dump.readLine();
    // Cuts the eight characters of the label, so "summary: 5000000" gives 5000000. A file that
    // cannot be opened or has no such line gives no value.
    if (line.startsWith("summary:")) return line.mid(8).trimmed().toDouble();
  }
  return std::nullopt;
}

}  // namespace

// Also the key under which rounds and failures are kept, so two runs with equal settings would
// share their entries.
std::string Name(const PollingRun& run) {
  return std::string(run.window == PollingRun::Window::kTester ? "tester " : "floor ") +
         std::to_string(run.interval_ms) + " ms " + (run.input_changing ? "changing" : "steady");
}

void MeasurePolling(const Setup& setup, const std::vector<PollingRun>& runs, int rounds,
                    Figures& figures) {
  // Run name, then quantity, then one value per completed round.
  std::map<std::string, std::map<std::string, std::vector<double>>> taken;
  std::map<std::string, std::string> failures;
  for (int round = 0; round < rounds; ++round) {
    std::fprintf(stderr, "round %d of %d...\n", round + 1, rounds);
    for (const auto& run : runs) {
      // One failure rules a run out for the remaining rounds, and the values from its earlier
      // rounds are not reported.
      if (failures.count(Name(run))) continue;
      std::string failure;
      if (const auto once = MeasureOnce(setup, run, failure)) {
        for (const auto& [quantity, value] : *once) taken[Name(run)][quantity].push_back(value);
      } else {
        failures[Name(run)] = failure;
      }
    }
  }
  for (const auto& run : runs) {
    const std::string name = Name(run) + ": ";
    auto& of_run = taken[Name(run)];
    if (failures.count(Name(run))) {
      // Every figure gets the reason, so that a failed run shows up as not measured and is not
      // silently absent.
      for (const char* figure : {"cpu", "X server cpu", "calls per tick", "paints per tick",
                                 "peak memory", "jitter", "latency"}) {
        figures[name + figure] = NotMeasured(failures[Name(run)]);
      }
      continue;
    }
    figures[name + "cpu"] = FromRounds(of_run["cpu"], "%.2f %%");
    figures[name + "X server cpu"] = FromRounds(of_run["X server cpu"], "%.2f %%");
    // Counts whose budget is a ceiling: the worst round.
    figures[name + "calls per tick"] = FromRounds(of_run["calls per tick"], "%.2f", true);
    figures[name + "paints per tick"] = FromRounds(of_run["paints per tick"], "%.2f", true);
    figures[name + "peak memory"] = FromRounds(of_run["peak memory"], "%.1f MiB", true);
    figures[name + "jitter"] = SpreadFigure(of_run, "jitter");
    if (!run.input_changing) figures[name + "latency"] = SpreadFigure(of_run, "latency");
  }
}

void CountInstructions(const Setup& setup, const PollingRun& run, int rounds, Figures& figures) {
  // Refers to the entry itself, so each early return below only has to store its reason here.
  Figure& figure = figures[Name(run) + ": instructions per tick"];
  std::fprintf(stderr, "%s under callgrind...\n", Name(run).c_str());
  simulator::ModuleSimulator modules;
  // Deletes itself with the dumps on return. It is declared before the probe so that the probe has
  // stopped by then.
  QTemporaryDir folder;
  // With a counts folder the dumps are kept, with spaces turned into dashes:
  // callgrind.tester-10-ms-steady.out.
  const QString out =
      setup.counts_folder.isEmpty()
          ? folder.filePath("callgrind.out")
          : QDir(setup.counts_folder)
                .absoluteFilePath(
                    QString::fromStdString("callgrind." + Name(run) + ".out").replace(' ', '-'));
  // Valgrind's own options must precede the program's path, as everything after it is passed on to
  // the program.
  ProbeProcess probe(
      "valgrind",
      QStringList{"-q", "--tool=callgrind", "--callgrind-out-file=" + out, setup.self} +
          ProbeArguments(run, modules),
      ProbeEnvironment(setup));
  // Under callgrind a window takes tens of seconds to come up.
  if (probe.ReadLine(300000) != "ready") {
    figure = NotMeasured("the window never came up under valgrind (package valgrind)");
    return;
  }
  const std::string count = "count " + std::to_string(setup.ticks_counted);
  // With three rounds the loop counts four times, and three values end up here.
  std::vector<double> per_tick;
  // The first round only warms up: first calls bind symbols and fill caches.
  for (int round = 0; round <= rounds; ++round) {
    probe.Send(count.c_str());
    // The dump may be read only after this answer.
    if (probe.ReadLine(600000) != "counted") {
      figure = NotMeasured("the window stopped counting its ticks");
      return;
    }
    // Dumps are numbered from 1, so round 0 reads the file ending in .1. This relies on each count
    // command producing exactly one dump.
    const auto instructions = DumpedInstructions(out + "." + QString::number(round + 1));
    if (!instructions) {
      figure = NotMeasured("callgrind wrote no count");
      return;
    }
    // 5000000 instructions over 100 ticks are 50000 per tick.
    if (round > 0) per_tick.push_back(*instructions / setup.ticks_counted);
  }
  probe.Finish();
  figure = FromRounds(per_tick, "%.0f");
}

void MeasureStartups(const Setup& setup, bool offscreen, int rounds, int runs, Figures& figures) {
  const std::string where = offscreen ? "start-up offscreen: " : "start-up X: ";
  const auto once = [&](const char* kind) {
    // Read before the process is created, so that its creation is part of the time.
    const double spawned = MonotonicSeconds();
    ProbeProcess probe(setup.self, {"--startup", QString::number(qint64(spawned * 1e9)), kind},
                       ProbeEnvironment(setup, offscreen));
    const auto shown = probe.ReadLine(30000);
    probe.Finish();
    // Negative when no line came, which the loops below take as failure.
    return shown ? std::atof(shown->c_str()) : -1.0;
  };
  std::map<std::string, std::vector<double>> per_round;
  // The first of each only warms the caches.
  bool ok = once("tester") >= 0 && once("controls") >= 0 && once("bare") >= 0;
  for (int round = 0; ok && round < rounds; ++round) {
    std::map<std::string, std::vector<double>> times;
    for (int run = 0; ok && run < runs; ++run) {
      for (const char* kind : {"tester", "controls", "bare"}) {
        const double ms = once(kind);
        // Once false it stays false. The other kinds of this turn still run, but no time is
        // reported any more, including the -1 stored here.
        ok = ok && ms >= 0;
        times[kind].push_back(ms);
      }
    }
    for (auto& [kind, ms] : times) per_round[kind].push_back(Summarise(ms).median);
  }
  // Pairs the word the probe understands with the one in the figure's name; they differ only for
  // the blank window.
  for (const auto& [kind, figure] :
       {std::pair{"tester", "tester"}, std::pair{"controls", "controls"},
        std::pair{"bare", "blank"}}) {
    figures[where + figure] = ok ? FromRounds(per_round[kind], "%.1f ms")
                                 : NotMeasured("a start-up did not show its window");
  }
}

}  // namespace kovit::bench
