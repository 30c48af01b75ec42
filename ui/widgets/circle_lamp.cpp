#include "ui/widgets/circle_lamp.h"

#include <QLabel>
#include <QPainter>
#include <QPixmapCache>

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

namespace {

// The circle alone, on the face around it: the same for every lamp of one size and colour.
QPixmap DrawCircle(const LampLook& look) {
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
  return picture;
}

// The circle through Qt's pixmap cache, shared by every lamp of one size, colour and face:
// a window of sixteen grey lamps draws one circle at start-up, not sixteen.
QPixmap Circle(const LampLook& look) {
  const QString key = QString("kovit-lamp-circle-%1-%2-%3x%4@%5")
                          .arg(look.colour)
                          .arg(look.face)
                          .arg(look.size.width())
                          .arg(look.size.height())
                          .arg(look.ratio);
  QPixmap circle;
  if (!QPixmapCache::find(key, &circle)) {
    circle = DrawCircle(look);
    QPixmapCache::insert(key, circle);
  }
  return circle;
}

}  // namespace

QPixmap CircleLamp::Draw(const LampLook& look) {
  // A copy of the shared circle, which the text below makes a picture of its own.
  QPixmap picture = Circle(look);
  if (!look.text.isEmpty()) {
    QPainter painter(&picture);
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
