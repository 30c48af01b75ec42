/*
 * Shrinks a label's font until its wrapped text fits. Say and resizeEvent both end in Fit, which
 * measures against the current contents, while the size hints use largest_ alone, so fitting never
 * alters the room asked for.
 */
#include "apps/station/verdict_banner.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace kovit::station {

namespace {

constexpr int kLines = 2;

}  // namespace

VerdictBanner::VerdictBanner(const QString& name, QWidget* parent) : QLabel(parent) {
  setObjectName(name);
  setAlignment(Qt::AlignCenter);
  setWordWrap(true);
  largest_ = font();
  largest_.setPointSizeF(largest_.pointSizeF() * 3);
  largest_.setBold(true);
  setFont(largest_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void VerdictBanner::Say(const QString& text) {
  setText(text);
  Fit();
}

QSize VerdictBanner::sizeHint() const {
  const QFontMetrics metrics(largest_);
  const QMargins margins = contentsMargins();
  return {metrics.averageCharWidth() * 12,
          kLines * metrics.lineSpacing() + margins.top() + margins.bottom() + 2 * margin()};
}

QSize VerdictBanner::minimumSizeHint() const {
  return sizeHint();
}

void VerdictBanner::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Fit();
}

void VerdictBanner::Fit() {
  const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  QFont fitted = largest_;
  for (double size = largest_.pointSizeF(); size >= largest_.pointSizeF() / 2; size *= 0.9) {
    fitted.setPointSizeF(size);
    const QRect needed = QFontMetrics(fitted).boundingRect(
        room, static_cast<int>(alignment()) | Qt::TextWordWrap, text());
    if (needed.width() <= room.width() && needed.height() <= room.height()) break;
  }
  if (fitted != font()) setFont(fitted);
}

}  // namespace kovit::station
