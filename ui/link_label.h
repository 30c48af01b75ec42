#pragma once

#include <QLabel>

namespace kovit::ui {

// A label that reports a left click, for the web link.
class LinkLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace kovit::ui
