// Start-up time to the first shown window, and peak memory, of the tester as it starts.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/measurements.h"
#include "serial/port_list.h"
#include "serial/posix_serial_device.h"
#include "ui/application.h"
#include "ui/tform1.h"

namespace kovit::bench {

namespace {

std::int64_t MonotonicNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int RunStartupProbe(int argc, char* argv[]) {
  // The same steps as the program's entry, then report once the window is on screen.
  const std::int64_t spawned = std::atoll(argv[2]);
  ui::PrepareApplication();
  QApplication application(argc, argv);
  ui::ConfigureApplication(application);
  serial::PosixSerialDevice device;
  serial::SysfsPortList ports;
  ui::TForm1 window(device, ports);
  ui::ShowCentred(window);
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
    check.stop();
    std::printf("%.3f\n", (MonotonicNanoseconds() - spawned) / 1e6);
    std::fflush(stdout);
    // Stay a moment with the timer ticking, so that the peak includes steady running.
    QTimer::singleShot(1000, &application, &QApplication::quit);
  });
  check.start(0);
  return application.exec();
}

Startup MeasureStartup(const std::string& self) {
  int out[2];
  if (pipe(out) != 0) return {};
  const std::string spawned = std::to_string(MonotonicNanoseconds());
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    execl(self.c_str(), self.c_str(), "--startup-probe", spawned.c_str(), nullptr);
    _exit(127);
  }
  close(out[1]);
  char text[64] = {};
  const ssize_t got = read(out[0], text, sizeof text - 1);
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  Startup startup;
  startup.shown_ms = got > 0 ? std::atof(text) : -1;
  startup.peak_rss_kib = usage.ru_maxrss;
  return startup;
}

}  // namespace kovit::bench
