#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace kovit::ui {

// A round lamp: a filled circle with a thin outline, as large as the widget allows, and
// optionally a label's text drawn over it. The lamp paints every pixel it covers, from a
// picture made once per look, so a change of colour repaints the lamp alone: nothing
// beneath it (the group box) and nothing above it (a label of its own) paints again.
class CircleLamp : public QWidget {
  Q_OBJECT
 public:
  explicit CircleLamp(QWidget* parent = nullptr);

  QColor Colour() const { return colour_; }
  void SetColour(const QColor& colour);

  // Draws the label's text, in its font and place, over the lamp; the label itself stays
  // hidden, keeping its name, text and geometry for whoever looks the controls up.
  void DrawOver(QLabel* label);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap Picture() const;

  QColor colour_;
  QPointer<QLabel> caption_;
};

}  // namespace kovit::ui
