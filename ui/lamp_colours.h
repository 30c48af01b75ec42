#pragma once

#include <QColor>

#include "core/tester_view.h"

namespace kovit::ui {

inline const QColor kRed(255, 0, 0);       // input active, relay on
inline const QColor kGrey(128, 128, 128);  // input inactive, relay off

inline QColor LampColour(core::Lamp lamp) {
  return lamp == core::Lamp::kRed ? kRed : kGrey;
}

}  // namespace kovit::ui
