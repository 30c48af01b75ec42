#pragma once

#include <QString>

class QWidget;

namespace kovit::ui {

// The error's text as the operator reads it: a full stop is added when the last character
// sorts after '.' in character order. That takes in letters and digits, and also '?' and
// ':' ("Really?" shows as "Really?."): the classic rule the bench's operators know, kept
// as it is; every text the tester raises ends in a letter.
QString ErrorBoxText(const QString& text);

// A modal box with the text and OK, no icon; the caller carries on afterwards.
void ShowMessageBox(QWidget* parent, const QString& text);

// A modal box with an error icon, for an error that ended a handler.
void ShowErrorBox(QWidget* parent, const QString& text);

}  // namespace kovit::ui
