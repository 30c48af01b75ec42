#pragma once

#include <QCoreApplication>
#include <QString>

namespace kovit::station {

// The station's own words, written in English and shown in the operator's language through
// Qt's translations (Russian is shipped: translations/kovit_ru.ts).
inline QString Tr(const char* text) {
  return QCoreApplication::translate("kovit::station", text);
}

}  // namespace kovit::station
