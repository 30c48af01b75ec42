#pragma once

#include <QString>

class QWidget;

namespace kovit::ui {

// The error's text as the operator reads it: a sentence ends with a full stop, so one is
// added after any character that sorts after '.', as letters and digits do.
QString ErrorBoxText(const QString& text);

// A modal box with the text and OK, no icon; the caller carries on afterwards.
void ShowMessageBox(QWidget* parent, const QString& text);

// A modal box with an error icon, for an error that ended a handler.
void ShowErrorBox(QWidget* parent, const QString& text);

}  // namespace kovit::ui
