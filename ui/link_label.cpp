/*
 * Reports a click on release, and only inside the label, so dragging off cancels it.
 */
#include "ui/link_label.h"

#include <QMouseEvent>

namespace kovit::ui {

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
  QLabel::mouseReleaseEvent(event);
}

}  // namespace kovit::ui
