/*
 * Sets the page's colours and paints three things: the relay and input matrix, its legend, and the
 * settle-time bars. Each drawing function keeps to the painter's own font, measured on the
 * painter's device, so the layout scales with the type on screen or paper. Labels go through
 * DrawFitted with the caller's observer, and the pen is put back by save and restore. The matrix
 * and its legend take their fills from the same constants, so a changed colour changes in both.
 */
#include "page/drawings.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "page/run_words.h"

namespace kovit::page {

namespace {

// Shared by a FAIL, a faulty cell, a settle time past the limit and the chart's limit line.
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
  // Reached only by a value that has no case above.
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
QColor HoldColour() {
  return QColor(130, 0, 0);
}

QColor ChartBarColour() {
  return kBar;
}
QColor ChartLineColour() {
  return QColor(30, 30, 30);
}
QColor ChartCentreColour() {
  // Borrowed from PASS, so the two stay the same green.
  return OutcomeColour(record::Outcome::kPass);
}
QColor ChartLimitColour() {
  return kFaulty;
}
QColor ChartGridColour() {
  return QColor(215, 215, 215);
}
QColor ChartInkColour() {
  return QColor(40, 40, 40);
}

// Relays run down and inputs across, in a square set at the area's top left; what is left of a
// longer side stays empty.
void DrawMatrix(QPainter& p, const QRectF& area, const record::RelayInputMatrix& cells,
                const std::array<bool, protocol::kChannels>& known, const QColor& ink,
                const TextObserver& observe) {
  // A label column and row of four fifths of a cell, and never less than the numbers need,
  // then eight cells each way.
  const double side = std::min(area.width(), area.height());
  // With a side of 176 and a small font this gives a label of 16, cells of 20 and gaps of 2. A
  // taller font widens the label and the cells shrink to make room.
  const double label = std::max(side / (protocol::kChannels + 0.8) * 0.8,
                                QFontMetricsF(p.font(), p.device()).height());
  const double cell = (side - label) / protocol::kChannels;
  const double gap = std::max(1.0, cell / 10);
  p.save();
  p.setPen(ink);
  for (int i = 0; i < protocol::kChannels; ++i) {
    DrawFitted(p, QRectF(area.left() + label + i * cell, area.top(), cell - gap, label),
               Qt::AlignCenter, QString::number(i + 1), observe);
    DrawFitted(p, QRectF(area.left(), area.top() + label + i * cell, label, cell - gap),
               Qt::AlignCenter, QString::number(i + 1), observe);
  }
  for (int relay = 0; relay < protocol::kChannels; ++relay) {
    for (int input = 0; input < protocol::kChannels; ++input) {
      const QRectF box(area.left() + label + input * cell, area.top() + label + relay * cell,
                       cell - gap, cell - gap);
      const record::MatrixCell& c = cells[relay][input];
      // The order matters: a relay not yet known blanks its whole row before its cells are looked
      // at, and a fault hides whether the input read one or zero.
      const QColor fill = !known[relay] ? kNotYet
                          : c.Faulty()  ? kFaulty
                          : c.read      ? kReadOne
                                        : kReadZero;
      p.fillRect(box, fill);
    }
  }
  p.restore();
}

// Returns the height used, wrapped lines included, so the caller can place what comes next.
// `words` must come in the order of `colours`: read one, read zero, faulty.
double DrawMatrixLegend(QPainter& p, const QRectF& area, const std::array<QString, 3>& words,
                        const QColor& ink, const TextObserver& observe) {
  const QFontMetricsF metrics(p.font(), p.device());
  const double line = std::ceil(metrics.height());
  const double swatch = line * 0.8;
  // The widest a word may be beside its swatch; the floor of 1 keeps the width positive in a very
  // narrow area.
  const double most = std::max(1.0, area.width() - swatch - 3);
  double x = area.left();
  double y = area.top();
  p.save();
  p.setPen(ink);
  const QColor colours[] = {kReadOne, kReadZero, kFaulty};
  for (int i = 0; i < 3; ++i) {
    const double width = std::min(std::ceil(metrics.horizontalAdvance(words[i])) + 1, most);
    // A word that would run past the area starts a line of its own.
    if (x > area.left() && x + swatch + 3 + width > area.right()) {
      // An entry already at the left edge is not moved down, or a word too long for the area would
      // leave an empty line above it.
      x = area.left();
      y += line + 2;
    }
    p.fillRect(QRectF(x, y + (line - swatch) / 2, swatch, swatch), colours[i]);
    x += swatch + 3;
    DrawFitted(p, QRectF(x, y, width, line), Qt::AlignLeft | Qt::AlignVCenter, words[i], observe);
    x += width + 10;
  }
  p.restore();
  return y + line - area.top();
}

// A settle time is known only as lying between two bounds: the solid part of a bar ends at the
// earliest, the pale part at the latest.
void DrawSettleBars(QPainter& p, const QRectF& area, const record::SettleBounds& slowest,
                    const record::Limits& limits, const QString& unit, const QColor& ink,
                    const TextObserver& observe) {
  const auto ms = [](record::Micros time) { return time.count() / 1000.0; };
  const QFontMetricsF metrics(p.font(), p.device());
  const double label = std::ceil(metrics.horizontalAdvance("8 ")) + 2;
  // Measured from a wide sample rather than the real values, so the column starts at the same
  // place whatever the times are.
  const double value = std::ceil(metrics.horizontalAdvance(" " + Decimal(888.8) + "–" +
                                                           Decimal(888.8) + " " + unit)) +
                       1;
  const double gap = 4;
  const double room = std::max(10.0, area.width() - label - value - gap);
  const double row = area.height() / protocol::kChannels;
  // Used as milliseconds as it stands, while the measured bounds are microseconds and pass through
  // `ms` first.
  const double limit = static_cast<double>(limits.settle.count());
  const double marginal = ms(limits.MarginalFrom());
  // The scale starts at the limit and grows to the slowest latest bound, so neither a bar nor the
  // limit's line runs past `room`.
  double top = limit;
  for (const auto& latest : slowest.latest) {
    if (latest) top = std::max(top, ms(*latest));
  }
  p.save();
  p.setPen(ink);
  for (int c = 0; c < protocol::kChannels; ++c) {
    const double y = area.top() + c * row;
    DrawFitted(p, QRectF(area.left(), y, label, row), Qt::AlignVCenter | Qt::AlignLeft,
               QString::number(c + 1), observe);
    // One bound alone is not drawn: the channel keeps its row and shows dashes.
    if (!slowest.earliest[c] || !slowest.latest[c]) {
      DrawFitted(p, QRectF(area.left() + label, y, value, row), Qt::AlignVCenter | Qt::AlignLeft,
                 "--", observe);
      continue;
    }
    const double from = ms(*slowest.earliest[c]);
    const double to = ms(*slowest.latest[c]);
    // With a room of 200, a limit of 10 and a slowest latest bound of 12.5, a channel of 5 to 12.5
    // is solid to 80 and pale to 200, and the limit's line stands at 160.
    const double solid = std::max(1.0, room * from / top);
    const double whole = std::max(solid, room * to / top);
    // Judged by the earliest bound, so red means that even the quickest reading of the time is
    // past the limit: 9 to 11 against a limit of 10 is not red.
    const QColor colour = from > limit ? kFaulty : from >= marginal ? kMarginal : kBar;
    const QRectF bar(area.left() + label, y + row * 0.15, whole, row * 0.7);
    // The pale bar goes first over the full length, as the solid one is painted on top of it.
    p.fillRect(bar, colour.lighter(170));
    p.fillRect(QRectF(bar.topLeft(), QSizeF(solid, bar.height())), colour);
    // Bounds closer than 0.05 ms are shown as one number: 5.00 to 5.04 gives only the first, 5.00
    // to 5.10 gives both.
    const QString bounds =
        to - from < 0.05 ? Decimal(from) : QString("%1–%2").arg(Decimal(from), Decimal(to));
    // In a column of their own past the bars, where the limit's line never crosses them.
    DrawFitted(p, QRectF(area.left() + label + room + gap, y, value, row),
               Qt::AlignVCenter | Qt::AlignLeft, QString("%1 %2").arg(bounds, unit).trimmed(),
               observe);
  }
  // Drawn after the bars so that it stays visible across those that pass the limit.
  const double limit_x = area.left() + label + room * limit / top;
  // Dashed in the painter's own units, as wide as the type is fine: a cosmetic pen's dashes
  // are the device's pixels, which on a 1200 dpi page run together into a solid line.
  QPen dashed(ink, std::max(1.0, metrics.height() / 12));
  dashed.setCosmetic(false);
  // Counted in pen widths: a pen 2 wide makes dashes of 8 and gaps of 6.
  dashed.setDashPattern({4, 3});
  p.setPen(dashed);
  p.drawLine(QPointF(limit_x, area.top()), QPointF(limit_x, area.bottom()));
  p.restore();
}

}  // namespace kovit::page
