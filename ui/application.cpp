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
  // where it painted last, which a lamp changing on every tick does every time. Measured
  // with the benchmark (two runs in a row), an input changing every tick at 10 ms: 4.09 %
  // of a core with shared memory, 2.65 % without; the X server 1.59 % and 1.03 %. A user's
  // own setting stays.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  // Qt's own event dispatcher rather than GLib's main loop. Measured with the benchmark in
  // seven runs, the window polling at 10 ms: with inputs steady, as a bench mostly is, Qt's
  // own used less CPU in six (1.11 % against 1.82 %, 0.82 % against 0.84 %); with an input
  // changing on every tick, GLib's used less in five (2.53 % against 2.86 %, and 2.17 %
  // against 2.84 % the other way). The timer's lateness showed no steady difference.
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
