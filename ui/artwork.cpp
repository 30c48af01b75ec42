#include "ui/artwork.h"

#include <QFont>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <map>

#include "ui/widgets/lamp_colours.h"

namespace kovit::ui {

namespace {

constexpr int kBannerWidth = 583;
constexpr int kBannerHeight = 40;

void DrawLamp(QPainter& painter, QPointF centre, double radius, const QColor& colour) {
  QRadialGradient glow(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
  glow.setColorAt(0, colour.lighter(170));
  glow.setColorAt(1, colour);
  painter.setPen(QPen(QColor(20, 20, 20), 1));
  painter.setBrush(glow);
  painter.drawEllipse(centre, radius, radius);
}

// A picture of `size` logical pixels with `ratio` device pixels to each, ready to paint on
// in logical pixels.
QPixmap Canvas(QSize size, qreal ratio) {
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

QPixmap CheckMark(const QColor& stroke, const QColor& shadow, qreal ratio) {
  QPixmap pixmap = Canvas({18, 18}, ratio);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath tick;
  tick.moveTo(3, 9.5);
  tick.lineTo(7, 13.5);
  tick.lineTo(15, 4.5);
  if (shadow.isValid()) {
    painter.setPen(QPen(shadow, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick.translated(1, 1));
  }
  painter.setPen(QPen(stroke, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(tick);
  return pixmap;
}

}  // namespace

QPixmap Banner(qreal ratio, const QFont& title, const QFont& subtitle) {
  QPixmap pixmap = Canvas({kBannerWidth, kBannerHeight}, ratio);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, kBannerWidth, 0);
  sky.setColorAt(0, QColor(16, 42, 84));
  sky.setColorAt(1, QColor(40, 96, 160));
  painter.fillRect(QRect(0, 0, kBannerWidth, kBannerHeight), sky);
  // Nothing here may look like a lamp: an operator reads a lamp as a state.

  painter.setFont(title);
  painter.setPen(Qt::white);
  painter.drawText(QRect(160, 0, 300, kBannerHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   "KOVIT1 + KOVIT2");

  painter.setFont(subtitle);
  painter.setPen(QColor(200, 220, 255));
  painter.drawText(QRect(360, 0, kBannerWidth - 370, kBannerHeight),
                   Qt::AlignVCenter | Qt::AlignRight, "alarm inputs \u2192 relays");
  return pixmap;
}

QPixmap ProgramIconPicture(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 16-pixel grid, scaled to the size asked for.
  painter.scale(size / 16.0, size / 16.0);
  painter.setPen(QPen(QColor(16, 42, 84), 2));
  painter.drawLine(QPointF(2, 14), QPointF(14, 14));
  painter.drawLine(QPointF(8, 14), QPointF(8, 11));
  DrawLamp(painter, QPointF(8, 6.5), 5, kRed);
  return pixmap;
}

namespace {

// The program icon, drawn at a size only when that size is first asked for: a platform
// that shows no window icon never draws one, and Windows asks for two sizes of the five.
class ProgramIconEngine final : public QIconEngine {
 public:
  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min(size.width(), size.height());
    auto [place, new_size] = drawn_.try_emplace(side);
    if (new_size) place->second = ProgramIconPicture(side);
    return place->second;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (const int size : kProgramIconSizes) {
      if (size <= kWindowIconLargest) sizes << QSize(size, size);
    }
    return sizes;
  }

  QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
  QString key() const override { return "kovit-program-icon"; }

 private:
  std::map<int, QPixmap> drawn_;
};

}  // namespace

QIcon ProgramIcon() {
  return QIcon(new ProgramIconEngine);
}

QIcon CheckMarkIcon(qreal ratio) {
  QIcon icon;
  icon.addPixmap(CheckMark(QColor(0, 128, 0), QColor(), ratio), QIcon::Normal);
  // Greyed the classic way: an etched mark, light shadow under a mid-grey stroke.
  icon.addPixmap(CheckMark(QColor(128, 128, 128), Qt::white, ratio), QIcon::Disabled);
  return icon;
}

}  // namespace kovit::ui
