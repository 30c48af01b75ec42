#include "ui/alarm_selector.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace kovit::ui {

AlarmSelector::AlarmSelector(QWidget* parent) : QComboBox(parent) {
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

void AlarmSelector::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  emit contextPopup();
}

void AlarmSelector::mousePressEvent(QMouseEvent* event) {
  // Only the left button opens the list; the right one is the removal gesture.
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  QComboBox::mousePressEvent(event);
}

}  // namespace kovit::ui
