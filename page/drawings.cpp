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

}  // namespace

QColor OutcomeColour(production::Outcome outcome) {
  switch (outcome) {
    case production::Outcome::kPass:
      return QColor(0, 150, 60);
    case production::Outcome::kFail:
      return kFaulty;
    case production::Outcome::kError:
      return QColor(220, 140, 0);
    case production::Outcome::kAborted:
      return QColor(110, 110, 110);
  }
  return Qt::black;
}

void DrawMatrix(QPainter& p, const QRectF& area, const production::RelayInputMatrix& cells,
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
      const production::MatrixCell& c = cells[relay][input];
      const QColor fill = !known[relay] ? kNotYet
                          : c.Faulty()  ? kFaulty
                          : c.read      ? kReadOne
                                        : kReadZero;
      p.fillRect(box, fill);
    }
  }
  p.restore();
}

void DrawSettleBars(
    QPainter& p, const QRectF& area,
    const std::array<std::optional<production::Micros>, protocol::kChannels>& slowest,
    std::chrono::milliseconds limit, const QString& unit, const QColor& ink) {
  const QFontMetricsF metrics(p.font());
  const double label = metrics.horizontalAdvance("8 ") + 2;
  const double value = metrics.horizontalAdvance(" 000.0 " + unit);
  const double room = std::max(10.0, area.width() - label - value);
  const double row = area.height() / protocol::kChannels;
  double top = static_cast<double>(limit.count());
  for (const auto& settle : slowest) {
    if (settle) top = std::max(top, settle->count() / 1000.0);
  }
  p.save();
  p.setPen(ink);
  for (int c = 0; c < protocol::kChannels; ++c) {
    const double y = area.top() + c * row;
    p.drawText(QRectF(area.left(), y, label, row), Qt::AlignVCenter | Qt::AlignLeft,
               QString::number(c + 1));
    if (!slowest[c]) {
      p.drawText(QRectF(area.left() + label, y, value, row), Qt::AlignVCenter | Qt::AlignLeft,
                 "--");
      continue;
    }
    const double ms = slowest[c]->count() / 1000.0;
    const double length = std::max(1.0, room * ms / top);
    p.fillRect(QRectF(area.left() + label, y + row * 0.15, length, row * 0.7),
               ms > limit.count() ? kFaulty : kBar);
    p.drawText(QRectF(area.left() + label + length + 4, y, value, row),
               Qt::AlignVCenter | Qt::AlignLeft,
               QString("%1 %2").arg(ms, 0, 'f', 1).arg(unit).trimmed());
  }
  const double limit_x = area.left() + label + room * limit.count() / top;
  p.setPen(QPen(ink, 0, Qt::DashLine));
  p.drawLine(QPointF(limit_x, area.top()), QPointF(limit_x, area.bottom()));
  p.restore();
}

}  // namespace kovit::page
