#pragma once

#include <QSpinBox>

namespace kovit::ui {

// The poll interval box. Whatever the operator types, the interval it stands for is
// always a number of milliseconds inside the box's range: text that is no whole number
// counts as the minimum, a number outside the range as its nearest bound, and either is
// written back as that value when the box loses the focus or is stepped.
class IntervalBox final : public QSpinBox {
  Q_OBJECT
 public:
  explicit IntervalBox(QWidget* parent = nullptr);

  // The interval the text stands for.
  int IntervalOf(const QString& text) const;

 signals:
  // On every change of the text, typed, stepped or set.
  void intervalChanged(int milliseconds);

 protected:
  QValidator::State validate(QString& text, int& position) const override;
  void fixup(QString& text) const override;
};

}  // namespace kovit::ui
