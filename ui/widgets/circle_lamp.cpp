#include "ui/widgets/circle_lamp.h"

#include <QLabel>
#include <QPainter>

#include "ui/widgets/lamp_colours.h"

namespace kovit::ui {

CircleLamp::CircleLamp(QWidget* parent) : QWidget(parent), colour_(kGrey) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CircleLamp::SetColour(const QColor& colour) {
  if (colour == colour_) return;
  colour_ = colour;
  update();
}

void CircleLamp::DrawOver(QLabel* label) {
  caption_ = label;
  label->hide();
  update();
}

LampLook CircleLamp::CurrentLook() const {
  LampLook look;
  look.colour = colour_.rgba();
  look.face = palette().color(QPalette::Window).rgba();
  look.size = size();
  look.ratio = devicePixelRatioF();
  if (caption_) {
    look.text = caption_->text();
    look.font = caption_->font();
    look.ink = caption_->palette().color(QPalette::WindowText).rgba();
    // Where the label sits, as the label would draw itself there.
    look.text_place = caption_->geometry().translated(-pos());
    look.alignment = static_cast<int>(caption_->alignment());
  }
  return look;
}

QPixmap CircleLamp::Draw(const LampLook& look) {
  QPixmap picture(look.size * look.ratio);
  picture.setDevicePixelRatio(look.ratio);
  picture.fill(QColor::fromRgba(look.face));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(QColor::fromRgba(look.colour));
  const int width = look.size.width();
  const int height = look.size.height();
  const int diameter = std::min(width, height) - 1;
  painter.drawEllipse(
      QRectF((width - diameter) / 2.0, (height - diameter) / 2.0, diameter, diameter));
  if (!look.text.isEmpty()) {
    painter.setFont(look.font);
    painter.setPen(QColor::fromRgba(look.ink));
    painter.drawText(look.text_place, look.alignment, look.text);
  }
  return picture;
}

QPixmap CircleLamp::Picture() const {
  const LampLook look = CurrentLook();
  for (const auto& [drawn, picture] : pictures_) {
    if (!picture.isNull() && drawn == look) return picture;
  }
  newest_ = (newest_ + 1) % pictures_.size();
  pictures_[newest_] = {look, Draw(look)};
  return pictures_[newest_].second;
}

void CircleLamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, Picture());
}

}  // namespace kovit::ui
