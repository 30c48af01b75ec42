#pragma once

#include <QComboBox>

namespace kovit::ui {

// The drop-down list that assigns an alarm input to a relay. A right-click asks for the
// assignment to be removed instead of opening a menu or the list.
class AlarmSelector : public QComboBox {
  Q_OBJECT
 public:
  explicit AlarmSelector(QWidget* parent = nullptr);

 signals:
  void contextPopup();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace kovit::ui
