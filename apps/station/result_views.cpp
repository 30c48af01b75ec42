/*
 * Two widgets that keep the latest measured values and paint from them. Show and Clear only change
 * the stored values and ask for a repaint; paintEvent then hands them to the page's drawing
 * functions with the widget's own font, rectangle and text colour.
 */
#include "apps/station/result_views.h"

#include <QPainter>

#include "apps/station/tr.h"
#include "page/drawings.h"

namespace kovit::station {

namespace {

// These set only the widget's smallest size, with eight channels 18 + 8 * 19 + 2 = 172 a side;
// DrawMatrix is given the rectangle, not these values.
constexpr int kCell = 19;
constexpr int kLabel = 18;

}  // namespace

MatrixView::MatrixView(QWidget* parent) : QWidget(parent) {
  setObjectName("matrix");
  setMinimumSize(sizeHint());
}

QSize MatrixView::sizeHint() const {
  const int side = kLabel + protocol::kChannels * kCell + 2;
  return {side, side};
}

void MatrixView::Clear() {
  cells_ = {};
  known_ = {};
  update();
}

void MatrixView::Show(const record::StepResult& step) {
  for (int relay = 1; relay <= protocol::kChannels; ++relay) {
    // A step with several relays on, or with no reply read, fills no row; one with relay 3 alone
    // fills row index 2, replacing what it held.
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
  setMinimumSize(sizeHint());
}

QSize SettleChart::sizeHint() const {
  return {230, protocol::kChannels * 18 + 4};
}

void SettleChart::Clear() {
  // The limits stay as they were until the next Show replaces them.
  slowest_ = {};
  update();
}

void SettleChart::Show(const std::vector<record::StepResult>& steps, const record::Limits& limits) {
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
