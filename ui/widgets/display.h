#pragma once

#include <QString>
#include <optional>

namespace kovit::ui {

// Why no window can be shown here, or nothing when one can: asked before the application
// object is made, since Qt aborts when it finds no display. On Linux a window needs an X11
// or Wayland display, or a platform named in QT_QPA_PLATFORM (offscreen for tests).
inline std::optional<QString> MissingDisplay() {
#if defined(Q_OS_LINUX)
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    return QString("needs a display (X11 or Wayland): none is set here; run it under xvfb-run");
  }
#endif
  return std::nullopt;
}

}  // namespace kovit::ui
