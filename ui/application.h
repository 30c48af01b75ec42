#pragma once

class QApplication;
class QWidget;

namespace kovit::ui {

// The program's name and version, for the command line and the boxes' titles; needs no
// application object.
void NameApplication();

// Application title (it titles the message boxes), the window font's stand-in, and Qt's
// own texts in Russian.
void ConfigureApplication(QApplication& application);

// Shows a window in the middle of the desktop.
void ShowCentred(QWidget& window);

}  // namespace kovit::ui
