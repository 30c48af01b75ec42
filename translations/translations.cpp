#include "translations/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kovit::translations {

void Install(const QLocale& locale) {
  // Owned by the application from here; a language with no file leaves the English texts.
  auto* own = new QTranslator(QCoreApplication::instance());
  if (own->load(locale, "kovit", "_", ":/i18n")) QCoreApplication::installTranslator(own);
  auto* qt = new QTranslator(QCoreApplication::instance());
  if (qt->load(locale, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      qt->load(locale, "qtbase", "_", QCoreApplication::applicationDirPath() + "/translations")) {
    QCoreApplication::installTranslator(qt);
  }
}

}  // namespace kovit::translations
