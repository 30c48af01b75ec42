/*
 * Draws a label's text line by line, cutting the middle out of a line too wide for the room. The
 * size hints and the painting both split the text at its line breaks and step by the font's line
 * spacing, so the height asked for matches the lines drawn.
 */
#include "apps/station/elided_lines.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

namespace kovit::station {

ElidedLines::ElidedLines(const QString& name, QWidget* parent) : QLabel(parent) {
  setObjectName(name);
  setWordWrap(false);
  // A layout ignores the width hint under this policy, so a long path is cut instead of widening
  // the window.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

int ElidedLines::Lines() const {
  // Two line breaks make three lines. Empty text makes none, though split() still gives one empty
  // piece for it.
  return text().isEmpty() ? 0 : static_cast<int>(text().count('\n')) + 1;
}

QSize ElidedLines::sizeHint() const {
  int widest = 0;
  for (const QString& line : text().split('\n')) {
    widest = std::max(widest, fontMetrics().horizontalAdvance(line));
  }
  const QMargins margins = contentsMargins();
  return {widest + margins.left() + margins.right(),
          Lines() * fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

QSize ElidedLines::minimumSizeHint() const {
  return {fontMetrics().averageCharWidth() * 16, sizeHint().height()};
}

void ElidedLines::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const QRect room = contentsRect();
  int y = room.top();
  for (const QString& line : text().split('\n')) {
    painter.drawText(QRect(room.left(), y, room.width(), fontMetrics().lineSpacing()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(line, Qt::ElideMiddle, room.width()));
    y += fontMetrics().lineSpacing();
  }
}

bool ElidedLines::event(QEvent* event) {
  // The whole of what is cut, on a hover.
  if (event->type() == QEvent::ToolTip) setToolTip(text());
  return QLabel::event(event);
}

}  // namespace kovit::station
