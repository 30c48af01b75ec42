/*
 * Both boxes go through one helper, which blocks in the box's own event loop until it is closed;
 * error text alone gets the full-stop rule first.
 */
#include "ui/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

namespace kovit::ui {

namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
  box.setObjectName(icon == QMessageBox::NoIcon ? "MessageBox" : "ErrorBox");
  box.exec();
}

}  // namespace

QString ErrorBoxText(const QString& text) {
  // Empty text is tested first, as it has no last character; "Done!" stays, since '!' sorts before
  // '.'.
  if (!text.isEmpty() && text.back() > QChar('.')) return text + '.';
  return text;
}

void ShowMessageBox(QWidget* parent, const QString& text) {
  ShowBox(parent, QMessageBox::NoIcon, text);
}

void ShowErrorBox(QWidget* parent, const QString& text) {
  ShowBox(parent, QMessageBox::Critical, ErrorBoxText(text));
}

}  // namespace kovit::ui
