#pragma once

#include <QColor>

namespace kovit::ui {

inline const QColor kRed(255, 0, 0);       // input active, relay on
inline const QColor kGrey(128, 128, 128);  // input inactive, relay off

}  // namespace kovit::ui
