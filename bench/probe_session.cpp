#include "bench/probe_session.h"

#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bench/proc_stats.h"
#include "bench/stats.h"
#include "bench/syscall_counter.h"

namespace kovit::bench {

ProbeSession::ProbeSession(QTimer& timer, int interval_ms)
    : timer_(&timer), interval_ms_(interval_ms), commands_(STDIN_FILENO, QSocketNotifier::Read) {
  // Sees the timer's event before the timer itself does.
  timer.installEventFilter(this);
  connect(&commands_, &QSocketNotifier::activated, this, &ProbeSession::OnCommand);
}

bool ProbeSession::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Timer && watched == timer_) stamps_.push_back(MonotonicSeconds());
  if (event->type() == QEvent::Paint && measuring_) {
    ++paints_[watched->objectName().toStdString()];
  }
  return QObject::eventFilter(watched, event);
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
    stamps_.clear();
    paints_.clear();
    // Each widget's own filter, rather than one on the application that every event of
    // the process would pass through, so that counting adds nearly nothing to the CPU.
    for (QWidget* widget : QApplication::allWidgets()) widget->installEventFilter(this);
    measuring_ = true;
    cpu_at_mark_ = ProcessCpuSeconds(getpid());
    wall_at_mark_ = MonotonicSeconds();
    StartCounting();
    std::printf("ok\n");
  } else if (std::strncmp(line, "report", 6) == 0) {
    Report();
  }
  std::fflush(stdout);
}

void ProbeSession::Report() {
  const SyscallCounts counts = StopCounting();
  measuring_ = false;
  for (QWidget* widget : QApplication::allWidgets()) widget->removeEventFilter(this);
  int paints = 0;
  for (const auto& [name, count] : paints_) {
    paints += count;
    if (qEnvironmentVariableIsSet("KOVIT_BENCH_PAINTS")) {
      std::fprintf(stderr, "%6d %s\n", count, name.empty() ? "(unnamed)" : name.c_str());
    }
  }
  const double cpu = ProcessCpuSeconds(getpid()) - cpu_at_mark_;
  const double wall = MonotonicSeconds() - wall_at_mark_;
  std::vector<double> deviations;
  for (std::size_t i = 1; i < stamps_.size(); ++i) {
    deviations.push_back(std::abs((stamps_[i] - stamps_[i - 1]) * 1000 - interval_ms_));
  }
  const Summary jitter = Summarise(deviations);
  std::printf(
      "ticks=%zu calls=%d waits=%d cpu=%.6f wall=%.6f jitter_median=%.4f jitter_p99=%.4f "
      "jitter_max=%.4f rss_kib=%ld peak_rss_kib=%ld paints=%d\n",
      stamps_.size(), counts.Calls(), counts.waits, cpu, wall, jitter.median, jitter.p99,
      jitter.max, ResidentKib(getpid()), PeakResidentKib(getpid()), paints);
}

void AnnounceReady() {
  // Which event dispatcher runs the probe: its class names it.
  std::printf("ready %s\n", QAbstractEventDispatcher::instance()->metaObject()->className());
  std::fflush(stdout);
}

}  // namespace kovit::bench
