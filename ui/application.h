#pragma once

class QApplication;
class QWidget;

namespace kovit::ui {

// The program's name and version, for the command line and the boxes' titles; needs no
// application object.
void NameApplication();

// Before the application object exists: the program's choices of Qt's settings, each
// left as it is where the user set it.
void PrepareApplication();

// Application title (it titles the message boxes), the window font's stand-in, and Qt's
// own texts in Russian.
void ConfigureApplication(QApplication& application);

// Shows a window in the middle of the desktop.
void ShowCentred(QWidget& window);

}  // namespace kovit::ui
