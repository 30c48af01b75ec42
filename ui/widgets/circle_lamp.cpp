#include "ui/widgets/circle_lamp.h"

#include <QHash>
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

QPixmap CircleLamp::Picture() const {
  const QColor face = palette().color(QPalette::Window);
  QString key = QString("kovit-lamp:%1:%2:%3x%4")
                    .arg(colour_.rgba())
                    .arg(face.rgba())
                    .arg(width())
                    .arg(height());
  if (caption_) {
    key += QString(":%1:%2:%3,%4")
               .arg(caption_->text(), caption_->font().key())
               .arg(caption_->x() - x())
               .arg(caption_->y() - y());
  }
  QPixmap picture;
  if (QPixmapCache::find(key, &picture)) return picture;

  const qreal ratio = devicePixelRatioF();
  picture = QPixmap(size() * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(face);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(colour_);
  const int diameter = std::min(width(), height()) - 1;
  painter.drawEllipse(
      QRectF((width() - diameter) / 2.0, (height() - diameter) / 2.0, diameter, diameter));
  if (caption_) {
    // Where the label sits, as the label would draw itself there.
    painter.setFont(caption_->font());
    painter.setPen(caption_->palette().color(QPalette::WindowText));
    const QRect where(caption_->geometry().translated(-pos()));
    painter.drawText(where, static_cast<int>(caption_->alignment()), caption_->text());
  }
  painter.end();
  QPixmapCache::insert(key, picture);
  return picture;
}

void CircleLamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, Picture());
}

}  // namespace kovit::ui
