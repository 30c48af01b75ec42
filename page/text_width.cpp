/*
 * Adds up a fixed width per character without asking a font: "ab 1" gives 0.6 + 0.6 + 0.34 + 0.72
 * = 2.26.
 */
#include "page/text_width.h"

namespace kovit::page {

double EstimatedWidth(const QString& text) {
  static const QString widest = QString::fromUtf8("mwMWшщжмюыфШЩЖМЮЫФ");
  double width = 0;
  for (const QChar c : text) {
    const bool wide =
        c.isUpper() || c.isDigit() || c == '%' || c.script() == QChar::Script_Cyrillic;
    width += c.isSpace() ? 0.34 : widest.contains(c) ? 0.95 : wide ? 0.72 : 0.6;
  }
  return width;
}

}  // namespace kovit::page
