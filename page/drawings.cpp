#include "page/drawings.h"

#include <QFontMetricsF>
#include <algorithm>

namespace kovit::page {

namespace {

const QColor kFaulty(200, 30, 30);
const QColor kReadOne(40, 40, 40);
const QColor kReadZero(225, 225, 225);
const QColor kNotYet(250, 250, 250);
const QColor kBar(60, 110, 190);
const QColor kMarginal(220, 140, 0);

}  // namespace

QColor OutcomeColour(record::Outcome outcome) {
  switch (outcome) {
    case record::Outcome::kPass:
      return QColor(0, 150, 60);
    case record::Outcome::kFail:
      return kFaulty;
    case record::Outcome::kError:
      return QColor(220, 140, 0);
    case record::Outcome::kAborted:
      return QColor(110, 110, 110);
  }
  return Qt::black;
}

QColor RefusedColour() {
  return QColor(192, 0, 0);
}
QColor RetestColour() {
  return QColor(160, 80, 0);
}
QColor WarningColour() {
  return kMarginal;
}

void DrawMatrix(QPainter& p, const QRectF& area, const record::RelayInputMatrix& cells,
                const std::array<bool, protocol::kChannels>& known, const QColor& ink) {
  // A label column and row of four fifths of a cell, then eight cells each way.
  const double cell = std::min(area.width(), area.height()) / (protocol::kChannels + 0.8);
  const double label = cell * 0.8;
  const double gap = std::max(1.0, cell / 10);
  p.save();
  p.setPen(ink);
  for (int i = 0; i < protocol::kChannels; ++i) {
    p.drawText(QRectF(area.left() + label + i * cell, area.top(), cell, label), Qt::AlignCenter,
               QString::number(i + 1));
    p.drawText(QRectF(area.left(), area.top() + label + i * cell, label, cell), Qt::AlignCenter,
               QString::number(i + 1));
  }
  for (int relay = 0; relay < protocol::kChannels; ++relay) {
    for (int input = 0; input < protocol::kChannels; ++input) {
      const QRectF box(area.left() + label + input * cell, area.top() + label + relay * cell,
                       cell - gap, cell - gap);
      const record::MatrixCell& c = cells[relay][input];
      const QColor fill = !known[relay] ? kNotYet
                          : c.Faulty()  ? kFaulty
                          : c.read      ? kReadOne
                                        : kReadZero;
      p.fillRect(box, fill);
    }
  }
  p.restore();
}

void DrawMatrixLegend(QPainter& p, const QPointF& at, const std::array<QString, 3>& words,
                      const QColor& ink) {
  const QFontMetricsF metrics(p.font());
  const double swatch = metrics.height() * 0.8;
  double x = at.x();
  p.save();
  p.setPen(ink);
  const QColor colours[] = {kReadOne, kReadZero, kFaulty};
  for (int i = 0; i < 3; ++i) {
    p.fillRect(QRectF(x, at.y(), swatch, swatch), colours[i]);
    x += swatch + 3;
    p.drawText(QPointF(x, at.y() + swatch * 0.9), words[i]);
    x += metrics.horizontalAdvance(words[i]) + 10;
  }
  p.restore();
}

void DrawSettleBars(QPainter& p, const QRectF& area, const record::SettleBounds& slowest,
                    const record::Limits& limits, const QString& unit, const QColor& ink) {
  const auto ms = [](record::Micros time) { return time.count() / 1000.0; };
  const QFontMetricsF metrics(p.font());
  const double label = metrics.horizontalAdvance("8 ") + 2;
  const double value = metrics.horizontalAdvance(" 000.0–000.0 " + unit);
  const double room = std::max(10.0, area.width() - label - value);
  const double row = area.height() / protocol::kChannels;
  const double limit = static_cast<double>(limits.settle.count());
  const double marginal = ms(limits.MarginalFrom());
  double top = limit;
  for (const auto& latest : slowest.latest) {
    if (latest) top = std::max(top, ms(*latest));
  }
  p.save();
  p.setPen(ink);
  for (int c = 0; c < protocol::kChannels; ++c) {
    const double y = area.top() + c * row;
    p.drawText(QRectF(area.left(), y, label, row), Qt::AlignVCenter | Qt::AlignLeft,
               QString::number(c + 1));
    if (!slowest.earliest[c] || !slowest.latest[c]) {
      p.drawText(QRectF(area.left() + label, y, value, row), Qt::AlignVCenter | Qt::AlignLeft,
                 "--");
      continue;
    }
    const double from = ms(*slowest.earliest[c]);
    const double to = ms(*slowest.latest[c]);
    const double solid = std::max(1.0, room * from / top);
    const double whole = std::max(solid, room * to / top);
    const QColor colour = from > limit ? kFaulty : from >= marginal ? kMarginal : kBar;
    const QRectF bar(area.left() + label, y + row * 0.15, whole, row * 0.7);
    p.fillRect(bar, colour.lighter(170));
    p.fillRect(QRectF(bar.topLeft(), QSizeF(solid, bar.height())), colour);
    const QString bounds = to - from < 0.05
                               ? QString::number(from, 'f', 1)
                               : QString("%1–%2").arg(from, 0, 'f', 1).arg(to, 0, 'f', 1);
    p.drawText(QRectF(area.left() + label + whole + 4, y, value, row),
               Qt::AlignVCenter | Qt::AlignLeft, QString("%1 %2").arg(bounds, unit).trimmed());
  }
  const double limit_x = area.left() + label + room * limit / top;
  p.setPen(QPen(ink, 0, Qt::DashLine));
  p.drawLine(QPointF(limit_x, area.top()), QPointF(limit_x, area.bottom()));
  p.restore();
}

}  // namespace kovit::page
