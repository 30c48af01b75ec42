#include "ui/widgets/circle_lamp.h"

#include <QPainter>

#include "ui/widgets/lamp_colours.h"

namespace kovit::ui {

CircleLamp::CircleLamp(QWidget* parent) : QWidget(parent), colour_(kGrey) {}

void CircleLamp::SetColour(const QColor& colour) {
  if (colour == colour_) return;
  colour_ = colour;
  update();
}

void CircleLamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(colour_);
  const int diameter = std::min(width(), height()) - 1;
  painter.drawEllipse(
      QRectF((width() - diameter) / 2.0, (height() - diameter) / 2.0, diameter, diameter));
}

}  // namespace kovit::ui
