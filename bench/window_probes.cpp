// The window probes: the tester's real window, and the bare Qt window it is measured
// against, each built as the program's entry builds its window.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "bench/probe_session.h"
#include "bench/probes.h"
#include "bench/proc_stats.h"
#include "serial/port_list.h"
#include "serial/posix_serial_device.h"
#include "ui/application.h"
#include "ui/tform1.h"
#include "ui/window_geometry.h"

namespace kovit::bench {

namespace {

// The program's own preparation; "other" then swaps the event dispatcher for the one the
// program does not use (GLib's main loop or Qt's own), to weigh the program's choice.
void PrepareFor(const char* dispatcher) {
  ui::PrepareApplication();
  if (std::strcmp(dispatcher, "other") != 0) return;
  if (qEnvironmentVariableIsSet("QT_NO_GLIB")) {
    qunsetenv("QT_NO_GLIB");
  } else {
    qputenv("QT_NO_GLIB", "1");
  }
}

// Runs `then` once the window is on screen.
void WhenExposed(QWidget& window, std::function<void()> then) {
  auto* check = new QTimer(&window);
  QObject::connect(check, &QTimer::timeout, [&window, check, then = std::move(then)] {
    if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
    check->stop();
    then();
  });
  check->start(0);
}

int Argc(char* argv[]) {
  int count = 0;
  while (argv[count] != nullptr) ++count;
  return count;
}

}  // namespace

int RunTesterWindow(char* argv[]) {
  const QString alarm = argv[2];
  const QString relay = argv[3];
  const int interval_ms = std::atoi(argv[4]);
  PrepareFor(argv[5]);
  int argc = Argc(argv);
  QApplication application(argc, argv);
  ui::ConfigureApplication(application);
  serial::PosixSerialDevice device;
  serial::FixedPortList ports({alarm.toStdString(), relay.toStdString()});
  ui::TForm1 window(device, ports);
  ui::ShowCentred(window);
  std::unique_ptr<ProbeSession> session;
  WhenExposed(window, [&] {
    // As an operator would: each port chosen from its list, input 1 given relay 1, the
    // interval typed, Старт.
    auto choose = [&](const char* name, const QString& port) {
      auto* list = window.findChild<QComboBox*>(name);
      const int index = list->findText(port);
      list->setCurrentIndex(index);
      emit list->activated(index);
    };
    choose("cbAlarmsPort", alarm);
    choose("cbRelaysPort", relay);
    auto* assignment = window.findChild<QComboBox*>("cbAR1");
    assignment->setCurrentIndex(assignment->findText("1"));
    emit assignment->activated(assignment->currentIndex());
    window.findChild<QSpinBox*>("seInterval")->setValue(interval_ms);
    window.findChild<QPushButton*>("bStart")->click();
    session = std::make_unique<ProbeSession>(*window.findChild<QTimer*>("Timer1"), interval_ms);
    AnnounceReady();
  });
  return application.exec();
}

int RunBareWindow(char* argv[]) {
  const int interval_ms = std::atoi(argv[2]);
  PrepareFor(argv[3]);
  int argc = Argc(argv);
  QApplication application(argc, argv);
  ui::ConfigureApplication(application);
  QWidget window;
  window.setFixedSize(ui::kClientWidth, ui::kClientHeight);
  ui::ShowCentred(window);
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(interval_ms);
  // An empty slot: the timer's signal costs what the tester's does, the slot nothing.
  QObject::connect(&timer, &QTimer::timeout, [] {});
  std::unique_ptr<ProbeSession> session;
  WhenExposed(window, [&] {
    timer.start();
    session = std::make_unique<ProbeSession>(timer, interval_ms);
    AnnounceReady();
  });
  return application.exec();
}

int RunStartup(char* argv[]) {
  const double spawned = std::atof(argv[2]) / 1e9;
  const bool tester = std::strcmp(argv[3], "tester") == 0;
  // The same steps as the program's entry.
  ui::PrepareApplication();
  int argc = Argc(argv);
  QApplication application(argc, argv);
  ui::ConfigureApplication(application);
  serial::PosixSerialDevice device;
  serial::SysfsPortList ports;
  std::unique_ptr<QWidget> window;
  if (tester) {
    window = std::make_unique<ui::TForm1>(device, ports);
  } else {
    window = std::make_unique<QWidget>();
    window->setFixedSize(ui::kClientWidth, ui::kClientHeight);
  }
  ui::ShowCentred(*window);
  WhenExposed(*window, [&] {
    std::printf("%.3f\n", (MonotonicSeconds() - spawned) * 1000);
    std::fflush(stdout);
    QCoreApplication::quit();
  });
  return application.exec();
}

}  // namespace kovit::bench
