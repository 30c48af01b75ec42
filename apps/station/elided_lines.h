#pragma once

#include <QLabel>

namespace kovit::station {

// Lines that never wrap, each drawn whole where it fits and cut in its middle where it does
// not (its start and its end are what tell a path apart), the whole text in its tip and in
// text(): the run's record paths, which have no place to break.
class ElidedLines : public QLabel {
 public:
  ElidedLines(const QString& name, QWidget* parent);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  int Lines() const;
};

}  // namespace kovit::station
