/*
 * Two widgets that keep the latest results and hand them to the page's drawing functions when
 * painted. Show and Clear change the kept values and ask for a repaint with update(), and the size
 * hints are computed from the font.
 */
#include "apps/station/result_views.h"

#include <QPainter>

#include "apps/station/tr.h"
#include "page/drawings.h"
#include "page/run_words.h"

namespace kovit::station {

MatrixView::MatrixView(QWidget* parent) : QWidget(parent) {
  setObjectName("matrix");
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize MatrixView::sizeHint() const {
  // A row of numbers, then eight cells a little taller than a number: as the font scales.
  const int label = fontMetrics().height();
  // With eight channels and a font 16 high: 16 + 8 * 18 + 2 = 162 each way.
  const int side = label + protocol::kChannels * (label + 2) + 2;
  return {side, side};
}

QSize MatrixView::minimumSizeHint() const {
  return sizeHint();
}

void MatrixView::Clear() {
  cells_ = {};
  known_ = {};
  update();
}

void MatrixView::Show(const record::StepResult& step) {
  for (int relay = 1; relay <= protocol::kChannels; ++relay) {
    // A row is filled by a step that was read with exactly this relay on; a step with several
    // relays or none leaves the matrix as it was. The same relay stepped again overwrites its row.
    if (step.relays != protocol::ChannelBit(relay) || !step.read) continue;
    for (int input = 0; input < protocol::kChannels; ++input) {
      cells_[relay - 1][input] = {step.channels[input].expected, step.channels[input].read};
    }
    known_[relay - 1] = true;
    update();
  }
}

void MatrixView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  page::DrawMatrix(p, QRectF(rect()), cells_, known_, palette().color(QPalette::WindowText));
}

SettleChart::SettleChart(QWidget* parent) : QWidget(parent) {
  setObjectName("settle_chart");
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize SettleChart::sizeHint() const {
  // An input's number, a bar, and its widest bounds in the column past the bars, as they are
  // drawn (page::DrawSettleBars); a row a line high.
  const QFontMetrics metrics = fontMetrics();
  const int label = metrics.horizontalAdvance("8 ") + 2;
  // The room is measured for two bounds of 888.8 with the dash and the unit between and after
  // them.
  const int value = metrics.horizontalAdvance(" " + page::Decimal(888.8) + "–" +
                                              page::Decimal(888.8) + " " + Tr("ms")) +
                    1;
  const int bars = metrics.averageCharWidth() * 12;
  return {label + bars + 4 + value, protocol::kChannels * (metrics.height() + 2) + 4};
}

QSize SettleChart::minimumSizeHint() const {
  return sizeHint();
}

void SettleChart::Clear() {
  // The limits stay as they were until the next Show replaces them.
  slowest_ = {};
  update();
}

void SettleChart::Show(const std::vector<record::StepResult>& steps, const record::Limits& limits) {
  // Worked out afresh from the steps given, not merged with the bounds already shown, so a caller
  // passes every step that should count, not just the latest.
  slowest_ = record::SlowestSettle(steps);
  limits_ = limits;
  update();
}

void SettleChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  page::DrawSettleBars(p, QRectF(rect()), slowest_, limits_, Tr("ms"),
                       palette().color(QPalette::WindowText));
}

}  // namespace kovit::station
