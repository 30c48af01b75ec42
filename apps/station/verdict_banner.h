#pragma once

#include <QFont>
#include <QLabel>

namespace kovit::station {

// The verdict, read from across the line: two lines of a large bold font, as large as the text
// fits in them at the banner's width, down to half of it, so that a long fault shrinks the
// words rather than push the window past its screen.
class VerdictBanner : public QLabel {
 public:
  VerdictBanner(const QString& name, QWidget* parent);

  void Say(const QString& text);

  // Two lines of the largest font, whatever the text: the banner keeps its place.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return false; }

 private:
  void resizeEvent(QResizeEvent* event) override;
  void Fit();

  QFont largest_;
};

}  // namespace kovit::station
