// kovit-bench: measures the tester as the operator runs it, checks each figure against its
// budget (budgets.cpp) and exits 1 naming every budget missed. The windows go to an Xvfb the
// benchmark starts for itself; the modules are the simulator on pseudo-terminals. No real
// port is used.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstring>

#include "bench/budgets.h"
#include "bench/forwarding.h"
#include "bench/line_store.h"
#include "bench/polling.h"
#include "bench/probes.h"
#include "bench/production_run.h"
#include "bench/store_rows.h"

namespace {

using namespace kovit::bench;

QString CpuModel() {
  // A file of /proc has no size: read to its end, not to its length.
  QFile cpuinfo("/proc/cpuinfo");
  if (!cpuinfo.open(QIODevice::ReadOnly)) return "unknown";
  for (const QByteArray& line : cpuinfo.readAll().split('\n')) {
    if (line.startsWith("model name")) return line.mid(line.indexOf(':') + 1).trimmed();
  }
  return "unknown";
}

// What a run measures: everything, or one part of it while working on that part.
enum class Part { kAll, kProduction, kInstructions };

// The windows' figures: polling, instructions and start-up, or the instructions alone.
// False when there is no X server to draw them on.
bool MeasureWindows(bool quick, Part part, const QString& counts_folder, Figures& figures) {
  // An Xvfb of the benchmark's own, so that the windows are drawn by a real X server and
  // that server's CPU is the windows' alone. It picks a free display itself and writes its
  // number once it accepts connections: no hunting for a free number, no race for it.
  ProbeProcess display("Xvfb",
                       {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                       QProcessEnvironment::systemEnvironment(), false);
  const std::string number = display.ReadLine(10000).value_or("");
  QTemporaryDir runtime;
  if (number.empty() || !runtime.isValid()) {
    std::fprintf(stderr, "kovit-bench: could not start Xvfb (package xvfb)\n");
    return false;
  }
  Setup setup;
  setup.self = QCoreApplication::applicationFilePath();
  setup.display = ":" + QString::fromStdString(number);
  setup.display_server = display.Pid();
  setup.runtime_directory = runtime.path();
  setup.counts_folder = counts_folder;
  // Five rounds: on this kind of machine the floors' own spread across five rounds of 5 s
  // stays under the budgets' margins where three did not.
  int rounds = 5;
  // Nine start-ups of each window a round: a start-up's time moves by a tenth from one to
  // the next on a shared machine, and the median of three still moved a round's ratio by
  // more than the budget's margin.
  int startups = 9;
  if (quick) {
    rounds = 1;
    startups = 2;
    setup.seconds = 3;
    setup.latency_samples_fast = 30;
    setup.latency_samples_slow = 4;
    setup.ticks_counted = 100;
  }
  std::printf(
      "Machine: %s, %d cores, %s %s; each figure the median of %d rounds of %.0f s, X on "
      "Xvfb %s\n\n",
      qPrintable(CpuModel()), QThread::idealThreadCount(), qPrintable(QSysInfo::kernelType()),
      qPrintable(QSysInfo::kernelVersion()), rounds, setup.seconds, qPrintable(setup.display));
  using enum PollingRun::Window;
  if (part == Part::kInstructions) {
    for (const auto window : {kFloor, kTester}) {
      CountInstructions(setup, {window, 10, false}, rounds, figures);
    }
    return true;
  }
  MeasurePolling(setup,
                 {{kFloor, 10, false},
                  {kTester, 10, false},
                  {kTester, 10, true},
                  {kFloor, 500, false},
                  {kTester, 500, false},
                  {kTester, 500, true}},
                 rounds, figures);
  for (const auto window : {kFloor, kTester}) {
    CountInstructions(setup, {window, 10, false}, rounds, figures);
  }
  std::fprintf(stderr, "start-up...\n");
  for (const bool offscreen : {false, true}) {
    MeasureStartups(setup, offscreen, rounds, startups, figures);
  }
  return true;
}

int RunProbe(char* argv[]) {
  const char* mode = argv[1];
  if (std::strcmp(mode, "--tester-window") == 0) return RunTesterWindow(argv);
  if (std::strcmp(mode, "--floor-window") == 0) return RunFloorWindow(argv);
  if (std::strcmp(mode, "--startup") == 0) return RunStartup(argv);
  return -1;
}

bool OfPart(const Budget& budget, Part part) {
  const std::string result = budget.result;
  switch (part) {
    case Part::kAll:
      return true;
    case Part::kProduction:
      return result.starts_with("production ") || result.starts_with("store: ") ||
             result.starts_with("forwarding: ");
    case Part::kInstructions:
      return result.ends_with(": instructions per tick");
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc >= 2) {
    if (const int probe = RunProbe(argv); probe != -1) return probe;
  }
  QCoreApplication application(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Measures the tester, the production test and the results store against their floors "
      "and checks every budget (about seven minutes).");
  parser.addHelpOption();
  parser.addOptions({{"quick",
                      "One short round, for a look while working: a ratio whose "
                      "floor's spread it cannot measure is undecided."},
                     {"production", "The production test's and the store's rows alone."},
                     {"instructions",
                      "The steady tick's instructions alone, the tester's and the floor "
                      "window's (about two minutes; with --quick, one round)."},
                     {"counts",
                      "With --instructions: keeps callgrind's counts in FOLDER, one file a "
                      "round, for callgrind_annotate.",
                      "FOLDER"}});
  parser.process(application);
  const bool quick = parser.isSet("quick");
  const Part part = parser.isSet("instructions") ? Part::kInstructions
                    : parser.isSet("production") ? Part::kProduction
                                                 : Part::kAll;

  Figures figures;
  if (part != Part::kProduction && !MeasureWindows(quick, part, parser.value("counts"), figures)) {
    return 2;
  }
  if (part != Part::kInstructions) {
    std::fprintf(stderr, "production test and store...\n");
    MeasureProduction(quick ? 3 : 9, figures);
    MeasureStore(quick ? 10000 : 100000, figures);
    MeasureForwarding(quick ? 20 : 60, figures);
    MeasureLineStore(quick, figures);
  }

  Table table;
  for (const Budget& budget : Budgets()) {
    if (OfPart(budget, part)) table.Add(Judge(budget, figures));
  }
  std::fputs(table.Text().c_str(), stdout);
  return table.Missed().empty() ? 0 : 1;
}
