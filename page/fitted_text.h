#pragma once

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <functional>

namespace kovit::page {

// One text as a drawing put it down, in the painter's own units: the box it was given, the
// text as drawn (ending in "…" when the whole would not fit), its font and its Qt::Alignment
// and Qt::TextFlag flags.
struct DrawnText {
  QRectF box;
  QString text;
  QFont font;
  int flags = 0;
};
// Hears of every text a drawing puts down: whoever checks that each fits its box.
using TextObserver = std::function<void(const DrawnText&)>;

// Draws `text` in the painter's font inside `box` and nowhere else. With Qt::TextWordWrap it
// takes as many lines as the box holds, a word wider than the box (a serial number) broken
// where it must; what still does not fit ends in "…". Tells `observe` what it drew.
void DrawFitted(QPainter& p, const QRectF& box, int flags, const QString& text,
                const TextObserver& observe = {});

// The height `text` needs in the painter's font at `width`, wrapped as DrawFitted wraps it
// with `flags`, but never more than `lines` lines.
double FittedHeight(const QPainter& p, double width, int flags, const QString& text, int lines);

}  // namespace kovit::page
