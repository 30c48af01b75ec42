#include "appkit/application_setup.h"

#include <QtGlobal>

namespace kovit::appkit {

namespace {

// The program's choice, unless the user made one of their own.
void DefaultEnvironment(const char* name, const char* value) {
  if (!qEnvironmentVariableIsSet(name)) qputenv(name, value);
}

}  // namespace

void PrepareApplication() {
  // On X11 a repaint goes to the server through the socket instead of shared memory:
  // through shared memory, Qt waits for the server (a round trip) before it paints again
  // where it painted last, which a lamp changing on every tick does every time. The
  // benchmark's X server rows weigh it.
  DefaultEnvironment("QT_XCB_NO_MITSHM", "1");
  // Qt's own event dispatcher rather than GLib's main loop: with inputs steady, as a
  // bench mostly is, it costs less CPU at a short interval (at 10 ms, 0.98 % of a core
  // against GLib's 1.25 %, its timer's p99 lateness 0.85 ms against 1.42 ms; with an input
  // changing on every tick the two were within their noise).
  DefaultEnvironment("QT_NO_GLIB", "1");
}

std::optional<QString> MissingDisplay() {
#if defined(Q_OS_LINUX)
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    return QString("needs a display (X11 or Wayland): none is set here; run it under xvfb-run");
  }
#endif
  return std::nullopt;
}

}  // namespace kovit::appkit
