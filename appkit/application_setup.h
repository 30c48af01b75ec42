#pragma once

#include <QString>
#include <optional>

namespace kovit::appkit {

// Before the application object exists: the program's choices of Qt's settings, each
// left as it is where the user set it.
void PrepareApplication();

// Why no window can be shown here, or nothing when one can: asked before the application
// object is made, since Qt aborts when it finds no display. On Linux a window needs an X11
// or Wayland display, or a platform named in QT_QPA_PLATFORM (offscreen for tests).
std::optional<QString> MissingDisplay();

}  // namespace kovit::appkit
