#include "bench/probe_session.h"

#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>

#include "bench/syscall_counter.h"

namespace kovit::bench {

ProbeSession::ProbeSession(QTimer& timer, int interval_ms)
    : timer_(&timer),
      stretch_(interval_ms),
      commands_(STDIN_FILENO, QSocketNotifier::Read),
      name_paints_(qEnvironmentVariableIsSet("KOVIT_BENCH_PAINTS")) {
  // Sees the timer's event before the timer itself does.
  timer.installEventFilter(this);
  connect(&commands_, &QSocketNotifier::activated, this, &ProbeSession::OnCommand);
}

bool ProbeSession::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Timer && watched == timer_) stretch_.Stamp();
  if (event->type() == QEvent::Paint && measuring_) {
    ++paints_;
    if (name_paints_) std::fprintf(stderr, "paint %s\n", qPrintable(watched->objectName()));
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
    stretch_.Mark();
    paints_ = 0;
    // Each widget's own filter, rather than one on the application that every event of
    // the process would pass through, so that counting adds nearly nothing to the CPU.
    for (QWidget* widget : QApplication::allWidgets()) widget->installEventFilter(this);
    measuring_ = true;
    StartCounting();
    std::printf("ok\n");
  } else if (std::strncmp(line, "report", 6) == 0) {
    Report();
  }
  std::fflush(stdout);
}

void ProbeSession::Report() {
  const int calls = StopCounting();
  measuring_ = false;
  for (QWidget* widget : QApplication::allWidgets()) widget->removeEventFilter(this);
  stretch_.Report(calls, paints_);
}

void AnnounceReady() {
  // Which event dispatcher runs the probe: its class names it.
  std::printf("ready %s\n", QAbstractEventDispatcher::instance()->metaObject()->className());
  std::fflush(stdout);
}

}  // namespace kovit::bench
