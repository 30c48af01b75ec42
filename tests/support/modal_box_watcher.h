#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

namespace kovit::testing {

// Answers the modal boxes the window opens, as an operator would: notes what each one
// said and presses OK, after `hold_ms` or when the test's own condition says so.
class ModalBoxWatcher : public QObject {
 public:
  struct Box {
    QString title;
    QString text;
    QMessageBox::Icon icon;
  };

  explicit ModalBoxWatcher(int hold_ms = 0) : hold_ms_(hold_ms) {
    poll_.setInterval(2);
    connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
    poll_.start();
  }

  const std::vector<Box>& Boxes() const { return boxes_; }
  // The most boxes seen open at one time: more than one means boxes stacked up.
  int MostOpenAtOnce() const { return most_open_; }
  // Runs while a box is open, before it is answered.
  std::function<void()> while_open;

 private:
  void Poll() {
    int open = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) ++open;
    }
    most_open_ = std::max(most_open_, open);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box == answering_) return;
    answering_ = box;
    boxes_.push_back({box->windowTitle(), box->text(), box->icon()});
    QTimer::singleShot(hold_ms_, box, [this, box] {
      if (while_open) while_open();
      box->button(QMessageBox::Ok)->click();
      answering_ = nullptr;
    });
  }

  int hold_ms_;
  QTimer poll_;
  QMessageBox* answering_ = nullptr;
  std::vector<Box> boxes_;
  int most_open_ = 0;
};

}  // namespace kovit::testing

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << text.toStdString();
}
