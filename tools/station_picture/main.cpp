// Draws the README's pictures of the station: the window after a unit with two bridged
// channels behind an adapter slower than its limit (its notice shown), at the size of a
// station's screen less a taskbar and a title bar (1366×768 at 100 %, 1920×1200 at 200 %:
// QT_SCALE_FACTOR=2), and that unit's printed page, against the jig simulator:
//   station-picture WINDOW.png PAGE.pdf
// Runs without a display (offscreen) and keeps its settings and store in a folder of its own.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>
#include <chrono>
#include <cstdio>

#include "appkit/application_setup.h"
#include "apps/station/station_window.h"
#include "finish/record_files.h"
#include "page/unit_page.h"
#include "serial/posix_serial_device.h"
#include "tools/simulator/module_simulator.h"
#include "translations/translations.h"
#include "ui/application.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s WINDOW.png PAGE.pdf\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  kovit::appkit::PrepareApplication();
  QApplication application(argc, argv);
  kovit::ui::ConfigureApplication(application);
  // In the system's language, as the station speaks (LANG=ru_RU.UTF-8 for the README's).
  kovit::translations::Install();

  kovit::simulator::ModuleSimulator simulator;
  kovit::simulator::JigSettings jig;
  jig.bridged = {{4, 5}};
  simulator.PlaceOnJig(jig);
  kovit::simulator::AlarmBehaviour adapter;
  adapter.reply_delay = std::chrono::milliseconds(20);
  simulator.SetAlarmBehaviour(adapter);
  QTemporaryDir folder;
  QSettings settings(folder.filePath("station.ini"), QSettings::IniFormat);
  settings.setValue("ports/alarm", QString::fromStdString(simulator.AlarmPath()));
  settings.setValue("ports/relay", QString::fromStdString(simulator.RelayPath()));
  settings.setValue("station/name", "line-1");
  settings.setValue("station/operator", "Оператор");
  settings.setValue("records/folder", folder.filePath("records"));
  settings.setValue("records/store", folder.filePath("results.sqlite"));
  settings.setValue("station/jig", "J-3");
  settings.setValue("test/latency_limit_ms", 10);
  kovit::serial::PosixSerialDevice device;
  kovit::serial::FixedPortList ports({});
  kovit::station::StationWindow window(device, ports, settings);
  window.show();
  const double scale = window.devicePixelRatioF();
  const QSize screen = scale >= 2 ? QSize(1920, 1200) : QSize(1366, 768);
  window.resize(QSize(qFloor(screen.width() / scale), qFloor(screen.height() / scale) - 48 - 32));
  for (const char* serial : {"KV1-0001", "KV2-0001"}) {
    QTest::keyClicks(window.findChild<QLineEdit*>("serial"), serial);
    QTest::keyClick(window.findChild<QLineEdit*>("serial"), Qt::Key_Return);
  }
  QElapsedTimer waited;
  waited.start();
  while (window.RunsFinished() == 0 && waited.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  QCoreApplication::processEvents();
  if (window.RunsFinished() == 0 || !window.grab().save(argv[1])) {
    std::fprintf(stderr, "cannot draw the window into %s\n", argv[1]);
    return 1;
  }
  const auto pdf = kovit::page::UnitPagePdf(window.LastRecord());
  const kovit::Done written = pdf ? kovit::finish::WriteWhole(argv[2], *pdf) : pdf.error();
  if (!written) {
    std::fprintf(stderr, "%s\n", qPrintable(written.error().text));
    return 1;
  }
  return 0;
}
