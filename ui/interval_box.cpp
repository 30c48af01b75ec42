#include "ui/interval_box.h"

#include <QLineEdit>
#include <algorithm>
#include <optional>

namespace kovit::ui {

namespace {

// Long enough for any number beyond the range, short enough not to overflow.
constexpr int kMostDigits = 9;

std::optional<long long> WholeNumber(const QString& text) {
  bool is_number = false;
  const long long number = text.trimmed().toLongLong(&is_number);
  if (!is_number) return std::nullopt;
  return number;
}

}  // namespace

IntervalBox::IntervalBox(QWidget* parent) : QSpinBox(parent) {
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  // Typing changes the line edit's text, also when it stands for no valid value; stepping
  // and setting change the value with the line edit's signals held back. A keystroke that
  // does both reports the same interval twice, which changes nothing.
  connect(lineEdit(), &QLineEdit::textChanged, this,
          [this](const QString& text) { emit intervalChanged(IntervalOf(text)); });
  connect(this, &QSpinBox::valueChanged, this, &IntervalBox::intervalChanged);
}

int IntervalBox::IntervalOf(const QString& text) const {
  const auto number = WholeNumber(text);
  if (!number) return minimum();
  return static_cast<int>(std::clamp<long long>(*number, minimum(), maximum()));
}

QValidator::State IntervalBox::validate(QString& text, int& /*position*/) const {
  const QString bare = text.trimmed();
  const QString digits = bare.startsWith('-') ? bare.mid(1) : bare;
  if (digits.size() > kMostDigits) return QValidator::Invalid;
  for (const QChar c : digits) {
    if (!c.isDigit()) return QValidator::Invalid;
  }
  const auto number = WholeNumber(bare);
  if (number && *number >= minimum() && *number <= maximum()) return QValidator::Acceptable;
  // Anything else of digits may stand while it is typed; it is brought into the range
  // when the box is left or stepped.
  return QValidator::Intermediate;
}

void IntervalBox::fixup(QString& text) const {
  text = QString::number(IntervalOf(text));
}

}  // namespace kovit::ui
