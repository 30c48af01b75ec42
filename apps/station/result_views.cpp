#include "apps/station/result_views.h"

#include <QPainter>

namespace kovit::station {

namespace {

constexpr int kCell = 22;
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

void MatrixView::Show(const production::StepResult& step) {
  for (int relay = 1; relay <= protocol::kChannels; ++relay) {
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
  for (int i = 0; i < protocol::kChannels; ++i) {
    p.drawText(QRect(kLabel + i * kCell, 0, kCell, kLabel), Qt::AlignCenter,
               QString::number(i + 1));
    p.drawText(QRect(0, kLabel + i * kCell, kLabel, kCell), Qt::AlignCenter,
               QString::number(i + 1));
  }
  for (int relay = 0; relay < protocol::kChannels; ++relay) {
    for (int input = 0; input < protocol::kChannels; ++input) {
      const QRect box(kLabel + input * kCell, kLabel + relay * kCell, kCell - 2, kCell - 2);
      const auto& cell = cells_[relay][input];
      const QColor fill = !known_[relay] ? QColor(250, 250, 250)
                          : cell.read    ? QColor(40, 40, 40)
                                         : QColor(225, 225, 225);
      p.fillRect(box, fill);
      if (known_[relay] && cell.Faulty()) {
        p.setPen(QPen(QColor(200, 0, 0), 3));
        p.drawRect(box.adjusted(1, 1, -1, -1));
        p.setPen(palette().color(QPalette::WindowText));
      }
    }
  }
}

SettleChart::SettleChart(QWidget* parent) : QWidget(parent) {
  setObjectName("settle_chart");
  setMinimumSize(sizeHint());
}

QSize SettleChart::sizeHint() const {
  return {240, protocol::kChannels * 18 + 4};
}

void SettleChart::Clear() {
  slowest_ = {};
  update();
}

void SettleChart::Show(const std::vector<production::StepResult>& steps,
                       std::chrono::milliseconds limit) {
  slowest_ = production::SlowestSettle(steps);
  limit_ = limit;
  update();
}

void SettleChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QFontMetrics metrics(font());
  const int label = metrics.horizontalAdvance("8 ") + 2;
  const int value = metrics.horizontalAdvance(" 000.0 мс");
  const int room = std::max(10, width() - label - value);
  double top = static_cast<double>(limit_.count());
  for (const auto& settle : slowest_) {
    if (settle) top = std::max(top, settle->count() / 1000.0);
  }
  for (int c = 0; c < protocol::kChannels; ++c) {
    const int y = 2 + c * 18;
    p.drawText(QRect(0, y, label, 16), Qt::AlignVCenter | Qt::AlignLeft, QString::number(c + 1));
    if (!slowest_[c]) continue;
    const double ms = slowest_[c]->count() / 1000.0;
    const int length = static_cast<int>(room * ms / top);
    p.fillRect(QRect(label, y + 3, std::max(1, length), 11),
               ms > limit_.count() ? QColor(200, 0, 0) : QColor(60, 110, 190));
    p.drawText(QRect(label + length + 4, y, value, 16), Qt::AlignVCenter | Qt::AlignLeft,
               QString("%1 мс").arg(ms, 0, 'f', 1));
  }
  const int limit_x = label + static_cast<int>(room * limit_.count() / top);
  p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DashLine));
  p.drawLine(limit_x, 0, limit_x, height());
}

}  // namespace kovit::station
