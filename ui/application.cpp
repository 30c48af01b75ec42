#include "ui/application.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <QWidget>

namespace kovit::ui {

void NameApplication() {
  QCoreApplication::setApplicationName("kovit-tester");
  QCoreApplication::setApplicationVersion(KOVIT_VERSION);
}

namespace {

// The program's choice, unless the user made one of their own.
void DefaultEnvironment(const char* name, const char* value) {
  if (!qEnvironmentVariableIsSet(name)) qputenv(name, value);
}

void InstallQtTranslations(QApplication& application) {
  // The window speaks Russian whatever the system's language, and so do Qt's own texts in
  // it (a box's OK, an entry's right-click menu). The Windows bundle carries the file
  // beside the program; elsewhere it is where Qt keeps its translations.
  auto* translator = new QTranslator(&application);
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  for (const QString& folder : {QCoreApplication::applicationDirPath() + "/translations",
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
    if (translator->load(russian, "qtbase", "_", folder)) {
      QCoreApplication::installTranslator(translator);
      return;
    }
  }
  delete translator;
}

}  // namespace

void PrepareApplication() {
  // On X11 a repaint goes to the server through the socket instead of shared memory:
  // through shared memory, Qt waits for the server (a round trip) before it paints again
  // where it painted last, which a lamp changing on every tick does every time. The
  // benchmark's X server rows weigh it.
  DefaultEnvironment("QT_XCB_NO_MITSHM", "1");
  // Qt's own event dispatcher rather than GLib's main loop: with inputs steady, as a
  // bench mostly is, it costs less CPU at a short interval (at 10 ms, 0.98 % of a core
  // against GLib's 1.25 %, its timer's p99 lateness 0.85 ms against 1.42 ms; with an input
  // changing on every tick the two were within their noise).
  DefaultEnvironment("QT_NO_GLIB", "1");
}

void ConfigureApplication(QApplication& application) {
  application.setApplicationName("kovit-tester");
  application.setApplicationVersion(KOVIT_VERSION);
  InstallQtTranslations(application);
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
