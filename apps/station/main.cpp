// kovit-station: the production test at the end of the line, from a window, with a
// barcode scanner, a results store and a printed page per unit.
#include <QApplication>
#include <QSettings>
#include <cstdio>

#include "apps/station/close_on_signals.h"
#include "apps/station/station_window.h"
#include "finish/quiet_qt_messages.h"
#include "record/run_record.h"
#include "serial/system_serial.h"
#include "translations/translations.h"
#include "ui/application.h"
#include "ui/widgets/display.h"

int main(int argc, char* argv[]) {
  kovit::finish::KeepQtMessagesFromOperators();
  if (const auto missing = kovit::ui::MissingDisplay()) {
    std::fprintf(stderr, "kovit-station: %s\n", qPrintable(*missing));
    return 2;
  }
  kovit::ui::PrepareApplication();
  QApplication application(argc, argv);
  QCoreApplication::setOrganizationName("kovit");
  QCoreApplication::setApplicationName("kovit-station");
  QCoreApplication::setApplicationVersion(
      QString::fromStdString(kovit::record::ThisBuild().version));
  // The station speaks the system's language: Russian where it is Russian, else English.
  kovit::translations::Install();
  QSettings settings;
  const auto device = kovit::serial::MakeSystemSerialDevice();
  const auto ports = kovit::serial::MakeSystemPortList();
  kovit::station::StationWindow window(*device, *ports, settings);
  window.show();
  kovit::station::CloseOnTerminationSignals(window);
  // A station that was never set up opens its set-up first.
  if (!settings.contains("ports/alarm")) window.OpenSettings();
  return application.exec();
}
