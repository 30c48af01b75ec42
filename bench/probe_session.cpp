#include "bench/probe_session.h"

#include <sys/resource.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/proc_stats.h"
#include "bench/stats.h"
#include "bench/syscall_counter.h"

namespace kovit::bench {

ProbeSession::ProbeSession(QTimer& timer, int interval_ms)
    : timer_(&timer),
      interval_ms_(interval_ms),
      commands_(STDIN_FILENO, QSocketNotifier::Read),
      name_paints_(qEnvironmentVariableIsSet("KOVIT_BENCH_PAINTS")) {
  // Sees the timer's event before the timer itself does.
  timer.installEventFilter(this);
  connect(&commands_, &QSocketNotifier::activated, this, &ProbeSession::OnCommand);
}

bool ProbeSession::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Timer && watched == timer_) OnTick();
  if (event->type() == QEvent::Paint && measuring_) {
    ++paints_;
    if (name_paints_) std::fprintf(stderr, "paint %s\n", qPrintable(watched->objectName()));
  }
  return QObject::eventFilter(watched, event);
}

void ProbeSession::OnTick() {
  if (measuring_) stamps_.push_back(MonotonicSeconds());
  if (ticks_counted_ < 0) {
    if (ticks_to_count_ == 0) return;
    CALLGRIND_ZERO_STATS;
    ticks_counted_ = 0;
  } else if (++ticks_counted_ == ticks_to_count_) {
    CALLGRIND_DUMP_STATS;
    ticks_counted_ = -1;
    ticks_to_count_ = 0;
    std::printf("counted\n");
    std::fflush(stdout);
  }
}

void ProbeSession::OnCommand() {
  // Standard input through stdio: the C library's own read, which the call counter,
  // wrapping only the calls made from the benchmark's and tester's code, never sees.
  char line[64];
  if (std::fgets(line, sizeof line, stdin) == nullptr) {
    commands_.setEnabled(false);
    QCoreApplication::quit();
    return;
  }
  if (std::strncmp(line, "mark", 4) == 0) {
    Mark();
    std::printf("ok\n");
  } else if (std::strncmp(line, "report", 6) == 0) {
    Report();
  } else if (std::strncmp(line, "count ", 6) == 0) {
    ticks_to_count_ = std::max(1, std::atoi(line + 6));
  }
  std::fflush(stdout);
}

void ProbeSession::Mark() {
  stamps_.clear();
  paints_ = 0;
  cpu_at_mark_ = ProcessCpuSeconds(getpid());
  wall_at_mark_ = MonotonicSeconds();
  // Each widget's own filter, rather than one on the application that every event of the
  // process would pass through, so that counting adds nearly nothing to the CPU.
  for (QWidget* widget : QApplication::allWidgets()) widget->installEventFilter(this);
  measuring_ = true;
  StartCounting();
}

void ProbeSession::Report() {
  const int calls = StopCounting();
  measuring_ = false;
  for (QWidget* widget : QApplication::allWidgets()) widget->removeEventFilter(this);
  const double cpu = ProcessCpuSeconds(getpid()) - cpu_at_mark_;
  const double wall = MonotonicSeconds() - wall_at_mark_;
  std::vector<double> lateness;
  for (std::size_t i = 1; i < stamps_.size(); ++i) {
    lateness.push_back(std::abs((stamps_[i] - stamps_[i - 1]) * 1000 - interval_ms_));
  }
  const Summary jitter = Summarise(lateness);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);  // its peak resident set, in KiB
  std::printf(
      "ticks=%zu calls=%d paints=%d cpu=%.6f wall=%.6f jitter_median=%.4f jitter_p99=%.4f "
      "jitter_max=%.4f peak_rss_kib=%ld\n",
      stamps_.size(), calls, paints_, cpu, wall, jitter.median, jitter.p99, jitter.max,
      usage.ru_maxrss);
}

void AnnounceReady() {
  std::printf("ready\n");
  std::fflush(stdout);
}

}  // namespace kovit::bench
