#pragma once

#include <QRect>
#include <QString>
#include <vector>

namespace kovit::ui {

// Where a control sits: its container and its rectangle there, in pixels.
struct ControlPlace {
  QString name;
  QString container;
  QRect geometry;
};

// The window's client area.
inline constexpr int kClientWidth = 584;
inline constexpr int kClientHeight = 371;

// Every placed control of the window, by object name: the one source of its layout.
const std::vector<ControlPlace>& WindowGeometry();

// The row of one control; throws std::out_of_range for a name the table lacks.
const ControlPlace& PlaceOf(const QString& name);

}  // namespace kovit::ui
