#include "apps/station/scrolling_column.h"

#include <QEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace kovit::station {

namespace {

// A label says something once it shows a text.
bool Says(const QLabel* label) {
  return !label->isHidden() && !label->text().isEmpty();
}

}  // namespace

ScrollingColumn::ScrollingColumn(const QString& name, int fewest_lines, bool hide_empty,
                                 QWidget* parent)
    : QScrollArea(parent),
      column_(new QWidget),
      layout_(new QVBoxLayout(column_)),
      fewest_lines_(fewest_lines),
      hide_empty_(hide_empty) {
  setObjectName(name);
  column_->setObjectName(name + "_column");
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Read and scrolled, never typed into: a click here leaves the keys where they were.
  setFocusPolicy(Qt::NoFocus);
  verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
  setWidgetResizable(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(std::max(2, fontMetrics().height() / 4));
  layout_->addStretch();
  setWidget(column_);
  column_->installEventFilter(this);
  // The texts' own background, not the area's.
  viewport()->setAutoFillBackground(false);
  column_->setAutoFillBackground(false);
  if (hide_empty_) hide();
}

void ScrollingColumn::Add(QLabel* label) {
  label->setWordWrap(true);
  label->setParent(column_);
  layout_->insertWidget(layout_->count() - 1, label);
  label->installEventFilter(this);
  Changed();
}

int ScrollingColumn::ContentHeight(int width) const {
  const auto labels = column_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  if (std::none_of(labels.begin(), labels.end(), Says)) return 0;
  return layout_->hasHeightForWidth() ? layout_->totalHeightForWidth(width)
                                      : layout_->totalSizeHint().height();
}

QSize ScrollingColumn::sizeHint() const {
  // At the width the column has, or before it is laid out, at its parent's.
  const int laid_out = viewport()->width() > 1 && isVisible() ? viewport()->width() : 0;
  const int width = std::max(
      {laid_out, laid_out == 0 && parentWidget() ? parentWidget()->contentsRect().width() : 0,
       fontMetrics().averageCharWidth() * 20});
  return {fontMetrics().averageCharWidth() * 20, ContentHeight(width) + 2 * frameWidth()};
}

QSize ScrollingColumn::minimumSizeHint() const {
  // The first lines of the first text shown, and the scroll bar beside them.
  const int scroll_bar = verticalScrollBar()->sizeHint().width();
  for (const QLabel* label : column_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (!Says(label)) continue;
    const QMargins margins = label->contentsMargins();
    const int lines = label->fontMetrics().lineSpacing() * fewest_lines_ + margins.top() +
                      margins.bottom() + 2 * label->margin() + label->indent();
    const int width = std::max(viewport()->width(), label->fontMetrics().averageCharWidth() * 20);
    return {label->fontMetrics().averageCharWidth() * 12 + scroll_bar,
            std::min(lines, ContentHeight(width)) + 2 * frameWidth()};
  }
  return {0, 0};
}

bool ScrollingColumn::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
      Changed();
      break;
    default:
      break;
  }
  return QScrollArea::eventFilter(watched, event);
}

void ScrollingColumn::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // Texts wrap anew at another width, and ask for another height.
  if (event->oldSize().width() != event->size().width()) updateGeometry();
}

void ScrollingColumn::Changed() {
  if (hide_empty_) {
    const auto labels = column_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    setVisible(std::any_of(labels.begin(), labels.end(), Says));
  }
  updateGeometry();
}

}  // namespace kovit::station
