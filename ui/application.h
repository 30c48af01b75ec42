#pragma once

class QApplication;
class QWidget;

namespace kovit::ui {

// The program's name and version, for the command line and the boxes' titles; needs no
// application object.
void NameApplication();

// Before the application object exists: the window is laid out in pixels and is not
// scaled for the screen's resolution, and the poll timer gets a precise dispatcher.
void PrepareApplication();

// Application title (it titles the message boxes) and the window font's stand-in.
void ConfigureApplication(QApplication& application);

// Shows a window in the middle of the desktop.
void ShowCentred(QWidget& window);

}  // namespace kovit::ui
