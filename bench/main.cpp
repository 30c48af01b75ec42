// kovit-bench: prints the tester's performance table.
//   kovit-bench            the whole table (about a minute)
//   kovit-bench --quick    fewer samples
//   kovit-bench --soak M   polls at 10 ms for M minutes, printing resident memory
// Everything runs on pseudo-terminals against the module simulator; no real port is used.
#include <sys/utsname.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/measurements.h"
#include "ui/application.h"

namespace {

using kovit::bench::Summary;

std::string CpuModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

void Row(const char* what, const std::string& value, const std::string& budget) {
  std::printf("| %-52s | %-30s | %-34s |\n", what, value.c_str(), budget.c_str());
}

std::string Format(const char* format, double a, double b = 0, double c = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

std::string Spread(const Summary& s, const char* unit) {
  char text[128];
  std::snprintf(text, sizeof text, "%.3f / %.3f / %.3f %s", s.median, s.p99, s.max, unit);
  return text;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc >= 3 && std::strcmp(argv[1], "--startup-probe") == 0) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return kovit::bench::RunStartupProbe(argc, argv);
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const bool quick = argc >= 2 && std::strcmp(argv[1], "--quick") == 0;
  kovit::ui::PrepareApplication();
  QApplication application(argc, argv);
  kovit::ui::ConfigureApplication(application);
  if (argc >= 3 && std::strcmp(argv[1], "--soak") == 0) {
    return kovit::bench::RunSoak(std::atof(argv[2]));
  }

  utsname system{};
  uname(&system);
  std::printf("Machine: %s, %ld cores, %s %s\n\n", CpuModel().c_str(),
              sysconf(_SC_NPROCESSORS_ONLN), system.sysname, system.release);

  const auto tick = kovit::bench::MeasureTickCost(quick ? 300 : 2000);
  const auto fast = kovit::bench::MeasureWindowTiming(10, quick ? 60 : 300, quick ? 2 : 5);
  const auto slow = kovit::bench::MeasureWindowTiming(500, quick ? 8 : 40, quick ? 2 : 5);
  const double stopped_cpu = kovit::bench::MeasureStoppedCpuPercent(quick ? 2 : 5);
  const auto startup = kovit::bench::MeasureStartup("/proc/self/exe");

  constexpr double kByteMs = 11.0 / 19200 * 1000;  // start, 8 data, parity, stop
  auto bound = [&](int interval) { return 2 * interval + 3 * kByteMs; };

  std::printf("| %-52s | %-30s | %-34s |\n", "measure", "result", "budget");
  std::printf("|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(32, '-').c_str(),
              std::string(36, '-').c_str());
  Row("tick CPU, ports open, reply waiting (med/p99/max)", Spread(tick.busy_cpu_us, "us"),
      "well under 1% of 10 ms = 100 us");
  Row("tick CPU, stopped (med/p99/max)", Spread(tick.idle_cpu_us, "us"), "returns at once");
  Row("alarm line: writes per tick (avg / max)",
      Format("%.2f / %.0f", tick.alarm_writes, tick.alarm_writes_max), "1");
  Row("alarm line: read attempts per tick (avg / max)",
      Format("%.2f / %.0f", tick.alarm_status_calls, tick.alarm_read_calls_max),
      "5 (FIONREAD each, read() if waiting)");
  Row("alarm line: read() calls per tick (avg)", Format("%.2f", tick.alarm_reads), "<= 5");
  Row("relay line: writes per tick (avg / max)",
      Format("%.2f / %.0f", tick.relay_writes, tick.relay_writes_max), "<= 10");
  Row("calls that wait (poll, select, sleep) in all ticks", Format("%.0f", tick.waits), "0");
  for (const auto* timing : {&fast, &slow}) {
    const std::string at = " at " + std::to_string(timing->interval_ms) + " ms";
    Row(("input -> relay latency" + at + " (med/p99/max)").c_str(),
        Spread(timing->latency_ms, "ms"),
        Format("<= %.3f ms (2 intervals + wire)", bound(timing->interval_ms)));
    Row(("  samples" + at).c_str(), Format("%.0f", timing->samples), "");
    Row(("timer jitter" + at + ", |period - interval|").c_str(), Spread(timing->jitter_ms, "ms"),
        "");
    Row(("tester thread CPU while polling" + at).c_str(), Format("%.2f %%", timing->cpu_percent),
        "");
  }
  Row("tester thread CPU stopped at 500 ms", Format("%.2f %%", stopped_cpu), "negligible");
  Row("start-up to first shown window (offscreen)", Format("%.1f ms", startup.shown_ms), "");
  Row("peak resident memory of the tester", Format("%.1f MiB", startup.peak_rss_kib / 1024.0), "");
  return 0;
}
