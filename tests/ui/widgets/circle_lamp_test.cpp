// A lamp shows the colour it holds, on its own face, whatever other lamps of the window
// show: the pictures lamps share must never hand one lamp another's look.
#include "ui/widgets/circle_lamp.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QLabel>
#include <QPalette>

#include "ui/widgets/lamp_colours.h"

namespace kovit::ui {
namespace {

struct Shown {
  QColor inside;
  QColor corner;
};

// A point inside the circle, low and to the left, clear of the digit over its middle and
// outside any smaller lamp's circle; and a corner outside the circle.
Shown Look(CircleLamp& lamp) {
  const QImage picture = lamp.grab().toImage();
  const qreal ratio = picture.devicePixelRatio();
  const QPoint inside(qRound(lamp.width() * 0.3 * ratio), qRound(lamp.height() * 0.8 * ratio));
  return {picture.pixelColor(inside), picture.pixelColor(0, 0)};
}

CircleLamp* MakeLamp(QWidget& parent, QRect place, const QColor& face, const QString& digit) {
  auto* lamp = new CircleLamp(&parent);
  lamp->setGeometry(place);
  QPalette palette = lamp->palette();
  palette.setColor(QPalette::Window, face);
  lamp->setPalette(palette);
  auto* label = new QLabel(digit, &parent);
  label->setGeometry(place);
  label->setAlignment(Qt::AlignCenter);
  lamp->DrawOver(label);
  return lamp;
}

TEST(CircleLamp, ShowsItsOwnColourOnItsOwnFace) {
  const QColor green(0, 160, 0);
  const QColor face_a(212, 208, 200);
  const QColor face_b(255, 255, 255);
  QWidget window;
  // Two of one size and face, one larger, one on another face.
  CircleLamp* lamps[] = {MakeLamp(window, {0, 0, 32, 32}, face_a, "1"),
                         MakeLamp(window, {40, 0, 32, 32}, face_a, "2"),
                         MakeLamp(window, {80, 0, 48, 48}, face_a, "3"),
                         MakeLamp(window, {140, 0, 32, 32}, face_b, "4")};
  const QColor faces[] = {face_a, face_a, face_a, face_b};

  // Each step sets the lamps' colours; every lamp must then show exactly its own.
  const std::vector<std::vector<QColor>> steps = {
      {kGrey, kGrey, kGrey, kGrey}, {kRed, kGrey, kRed, kGrey},   {kGrey, kRed, green, kRed},
      {kRed, kRed, kGrey, green},   {kGrey, kGrey, kGrey, kGrey},  // back to the first look of all
  };
  for (std::size_t step = 0; step < steps.size(); ++step) {
    for (std::size_t i = 0; i < std::size(lamps); ++i) lamps[i]->SetColour(steps[step][i]);
    for (std::size_t i = 0; i < std::size(lamps); ++i) {
      const Shown shown = Look(*lamps[i]);
      EXPECT_EQ(shown.inside, steps[step][i]) << "step " << step << ", lamp " << i + 1;
      EXPECT_EQ(shown.corner, faces[i]) << "step " << step << ", lamp " << i + 1;
    }
  }
}

}  // namespace
}  // namespace kovit::ui
