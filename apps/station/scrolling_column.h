#pragma once

#include <QScrollArea>

class QLabel;
class QVBoxLayout;

namespace kovit::station {

// Texts one under another in a place of their own that asks for all their lines but makes
// do with the first `fewest_lines` of the first text shown, and scrolls for the rest: the
// station's notices under the verdict (the most urgent first), or a run's faults in words. So
// no text is ever drawn over another, whatever the window's size, and a long one costs the
// window no more than it has. Hidden while no text of its own shows, when `hide_empty` says.
class ScrollingColumn : public QScrollArea {
 public:
  ScrollingColumn(const QString& name, int fewest_lines, bool hide_empty, QWidget* parent);

  // Takes the label in, below the ones before it.
  void Add(QLabel* label);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The height the shown texts take at `width`.
  int ContentHeight(int width) const;
  void Changed();

  QWidget* column_;
  QVBoxLayout* layout_;
  int fewest_lines_;
  bool hide_empty_;
};

}  // namespace kovit::station
