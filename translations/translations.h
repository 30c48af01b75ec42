#pragma once

#include <QLocale>

namespace kovit::translations {

// Installs the production side's own texts (the station's window, the page) and Qt's in the
// language of `locale`, when one is shipped for it (Russian); English, the texts' own,
// otherwise. Call once, after the application object exists.
void Install(const QLocale& locale = QLocale());

}  // namespace kovit::translations
