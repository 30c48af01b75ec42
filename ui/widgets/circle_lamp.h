#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <array>
#include <utility>

class QLabel;

namespace kovit::ui {

// Everything a lamp's picture depends on.
struct LampLook {
  QRgb colour = 0;
  QRgb face = 0;
  QSize size;
  qreal ratio = 1;
  QString text;  // the label drawn over it, if any
  QFont font;
  QRgb ink = 0;
  QRect text_place;
  int alignment = 0;
  bool operator==(const LampLook&) const = default;
};

// A round lamp: a filled circle with a thin outline, as large as the widget allows, and
// optionally a label's text drawn over it. The lamp paints every pixel it covers, from a
// picture made once per look and kept by the lamp, so a change of colour repaints the lamp
// alone: nothing beneath it (the group box) and nothing above it (a label of its own)
// paints again, and the picture is not drawn again.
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
  LampLook CurrentLook() const;
  static QPixmap Draw(const LampLook& look);
  QPixmap Picture() const;

  QColor colour_;
  QPointer<QLabel> caption_;
  // The two looks drawn last: a lamp goes back and forth between two colours.
  mutable std::array<std::pair<LampLook, QPixmap>, 2> pictures_;
  mutable std::size_t newest_ = 0;
};

}  // namespace kovit::ui
