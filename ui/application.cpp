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
