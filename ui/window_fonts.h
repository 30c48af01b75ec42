#pragma once

#include <QFont>

namespace kovit::ui {

// The fonts of the window's few labels that do not speak in the window's face, each made
// from that face.

// The channel numbers over the lamps: bold, 16 pixels high.
inline QFont DigitFont(const QFont& face) {
  QFont bold = face;
  bold.setPixelSize(16);
  bold.setBold(true);
  return bold;
}

// The maker's site: bold, italic and underlined, 19 pixels high.
inline QFont LinkFont(const QFont& face) {
  QFont link = face;
  link.setPixelSize(19);
  link.setBold(true);
  link.setItalic(true);
  link.setUnderline(true);
  return link;
}

}  // namespace kovit::ui
