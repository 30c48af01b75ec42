#include "ui/application.h"

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <QWidget>

namespace kovit::ui {

void NameApplication() {
  QCoreApplication::setApplicationName("kovit-tester");
  QCoreApplication::setApplicationVersion(KOVIT_VERSION);
}

void PrepareApplication() {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  // On X11 a repaint goes to the server through the socket instead of shared memory.
  // Through shared memory, Qt waits for the server (a round trip) before it paints again
  // where it painted last, which a lamp changing on every tick does every time: that wait
  // was a third of the window's CPU (see the benchmark's figures). A user's own setting
  // stays.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  // The glib event dispatcher wakes timers late by up to a few milliseconds; Qt's own
  // dispatcher keeps a 10 ms poll interval regular (see the benchmark's jitter figures).
  qputenv("QT_NO_GLIB", "1");
}

void ConfigureApplication(QApplication& application) {
  application.setApplicationName("kovit-tester");
  application.setApplicationVersion(KOVIT_VERSION);
  // The window asks for the classic MS Sans Serif; elsewhere a sans face with Cyrillic
  // stands in for it.
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arial", "DejaVu Sans"});
}

void ShowCentred(QWidget& window) {
  if (const QScreen* screen = window.screen()) {
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
  }
  window.show();
}

}  // namespace kovit::ui
