#pragma once

#include <QColor>
#include <QWidget>

namespace kovit::ui {

// A round lamp: a filled circle with a thin outline, as large as the widget allows.
class CircleLamp : public QWidget {
  Q_OBJECT
 public:
  explicit CircleLamp(QWidget* parent = nullptr);

  QColor Colour() const { return colour_; }
  void SetColour(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
};

}  // namespace kovit::ui
