// The window probes: the tester's real window, and the windows it is measured against,
// each built as the program's entry builds its window.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "appkit/application_setup.h"
#include "bench/probe_session.h"
#include "bench/probes.h"
#include "bench/proc_stats.h"
#include "bench/start_polling.h"
#include "protocol/module_protocol.h"
#include "serial/port_list.h"
#include "serial/posix_serial_device.h"
#include "ui/application.h"
#include "ui/channel_names.h"
#include "ui/tform1.h"
#include "ui/window_fonts.h"
#include "ui/window_geometry.h"

namespace kovit::bench {

namespace {

// Runs `then` once the window is on screen.
void WhenExposed(QWidget& window, std::function<void()> then) {
  // The timer is the window's child and dies with it, so the callback cannot outlive the window it
  // refers to. With interval 0 it checks on each pass of the event loop, and nothing happens
  // before exec() runs. It stops before calling `then`, so that a nested event loop inside `then`
  // cannot start it twice.
  auto* check = new QTimer(&window);
  QObject::connect(check, &QTimer::timeout, [&window, check, then = std::move(then)] {
    if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
    check->stop();
    then();
  });
  check->start(0);
}

// Relies on the null pointer that ends main's argv; the program name is counted, so {"bench", "x",
// nullptr} gives 2.
int Argc(char* argv[]) {
  int count = 0;
  while (argv[count] != nullptr) ++count;
  return count;
}

// Returns a descriptor the caller owns, or -1 if the line cannot be opened. Non-blocking mode
// matters to the floor window: its read follows the request at once and must not wait for a reply.
// The current settings are fetched first, so that the module's are applied on top of them.
int OpenLine(const char* path) {
  const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  termios settings{};
  tcgetattr(fd, &settings);
  serial::ApplyModuleLineSettings(settings);
  tcsetattr(fd, TCSANOW, &settings);
  return fd;
}

}  // namespace

int RunTesterWindow(char* argv[]) {
  // The arguments are copied out before QApplication is built, since it may remove options it
  // recognises from argv.
  const QString alarm = argv[2];
  const QString relay = argv[3];
  const int interval_ms = std::atoi(argv[4]);
  appkit::PrepareApplication();
  // QApplication keeps a reference to argc, so this variable has to live as long as the
  // application does.
  int argc = Argc(argv);
  QApplication application(argc, argv);
  ui::ConfigureApplication(application);
  serial::PosixSerialDevice device;
  serial::FixedPortList ports({alarm.toStdString(), relay.toStdString()});
  ui::TForm1 window(device, ports);
  ui::ShowCentred(window);
  // Declared out here so that the session lasts until exec() returns, not just for the callback.
  // Polling starts before the session is attached to Timer1, and readiness is announced last, when
  // both are in place.
  std::unique_ptr<ProbeSession> session;
  WhenExposed(window, [&] {
    StartPolling(window, alarm, relay, interval_ms);
    session = std::make_unique<ProbeSession>(*window.findChild<QTimer*>("Timer1"), interval_ms);
    AnnounceReady();
  });
  return application.exec();
}

// The least a polling window can do: the same kind of serial traffic from a bare window and one
// timer. Returns 1 at once when either line fails to open.
int RunFloorWindow(char* argv[]) {
  const int alarm = OpenLine(argv[2]);
  const int relay = OpenLine(argv[3]);
  const int interval_ms = std::atoi(argv[4]);
  if (alarm < 0 || relay < 0) return 1;
  appkit::PrepareApplication();
  int argc = Argc(argv);
  QApplication application(argc, argv);
  ui::ConfigureApplication(application);
  QWidget window;
  window.setFixedSize(ui::kClientWidth, ui::kClientHeight);
  ui::ShowCentred(window);
  QTimer timer;
  // Qt's default coarse timer may stray by about 5% of the interval, which would blur a
  // measurement of regularity.
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(interval_ms);
  // Kept between ticks: when no reply is waiting, the relays are sent the last known state again.
  unsigned char inputs = 0;
  int failed = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const unsigned char request = protocol::kPollRequest;
    if (write(alarm, &request, 1) < 0) failed = 1;
    unsigned char reply[5];
    // Takes up to five waiting bytes and keeps the newest: with got = 2, reply[1] is used. An
    // empty line gives a negative count and is not treated as a failure.
    const ssize_t got = read(alarm, reply, sizeof reply);
    if (got > 0) inputs = reply[got - 1];
    // Relay 1 follows input 1, and the state goes out twice in one write, like a tester tick that
    // switches no relay. Inputs 0x03 give the bytes 1 and 1.
    const unsigned char relays[2] = {static_cast<unsigned char>(inputs & 1),
                                     static_cast<unsigned char>(inputs & 1)};
    if (write(relay, relays, sizeof relays) < 0) failed = 1;
    if (failed) QCoreApplication::exit(1);
  });
  std::unique_ptr<ProbeSession> session;
  WhenExposed(window, [&] {
    timer.start();
    session = std::make_unique<ProbeSession>(timer, interval_ms);
    AnnounceReady();
  });
  return application.exec();
}

namespace {

// The floor for a start-up: the tester's controls, of the same kinds, in the same places,
// in the same fonts (the digits and the link in theirs) and with texts as long as theirs,
// and no logic, port or picture behind them. What any Qt window with this many controls
// must do, and nothing of the tester's.
std::unique_ptr<QWidget> PlainControlsWindow() {
  auto window = std::make_unique<QWidget>();
  window->setFixedSize(ui::kClientWidth, ui::kClientHeight);
  window->setFont(QFont("MS Sans Serif"));
  std::map<QString, QWidget*> containers{{"Form1", window.get()}};
  QStringList digits;
  for (int channel = 1; channel <= protocol::kChannels; ++channel) {
    digits << ui::AlarmDigitName(channel) << ui::RelayDigitName(channel);
  }
  // Group boxes are made in a pass of their own, so that a control can find its parent even when
  // it is listed before its box. A container that is neither Form1 nor a group box makes at()
  // throw below.
  for (const auto& place : ui::WindowGeometry()) {
    if (place.name.startsWith("GroupBox")) {
      containers[place.name] = new QGroupBox(place.name + " 12345678", window.get());
    }
  }
  for (const auto& place : ui::WindowGeometry()) {
    const QString& name = place.name;
    QWidget* parent = containers.at(place.container);
    QWidget* control = nullptr;
    // The order of these tests matters, because the prefixes overlap: cbManual must come before
    // "cb", "bb" before "b", and "se" before "s". A name that matches none of them becomes a
    // label.
    if (name.startsWith("GroupBox")) {
      control = containers.at(name);
    } else if (name == "cbManual") {
      control = new QCheckBox("Ручное управление", parent);
    } else if (name.startsWith("cb")) {
      auto* list = new QComboBox(parent);
      for (int item = 1; item <= 8; ++item) list->addItem(QString::number(item));
      control = list;
    } else if (name.startsWith("bb")) {
      control = new QPushButton(parent);
    } else if (name.startsWith("b") || name.startsWith("Button")) {
      control = new QPushButton(name, parent);
    } else if (name.startsWith("se")) {
      control = new QSpinBox(parent);
    } else if (name.startsWith("s") || name == "Image1") {
      control = new QWidget(parent);
    } else {
      control = new QLabel(name, parent);
      if (digits.contains(name)) control->setFont(ui::DigitFont(window->font()));
      if (name == "Label20") control->setFont(ui::LinkFont(window->font()));
    }
    control->setObjectName(name);
    control->setGeometry(place.geometry);
  }
  return window;
}

}  // namespace

int RunStartup(char* argv[]) {
  // The caller passes the spawn time in nanoseconds, on the clock MonotonicSeconds reads. Spawned
  // at 5,000,000,000 and exposed at 5.25 s, the window prints 250.000 ms.
  const double spawned = std::atof(argv[2]) / 1e9;
  const bool tester = std::strcmp(argv[3], "tester") == 0;
  // The same steps as the program's entry.
  appkit::PrepareApplication();
  int argc = Argc(argv);
  QApplication application(argc, argv);
  ui::ConfigureApplication(application);
  serial::PosixSerialDevice device;
  serial::SysfsPortList ports;
  std::unique_ptr<QWidget> window;
  // Three depths of the same start-up: the full tester, its controls without logic, and, for any
  // other word, an empty window of the same size.
  if (tester) {
    window = std::make_unique<ui::TForm1>(device, ports);
  } else if (std::strcmp(argv[3], "controls") == 0) {
    window = PlainControlsWindow();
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
