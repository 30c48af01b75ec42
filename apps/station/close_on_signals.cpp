#include "apps/station/close_on_signals.h"

#include <QApplication>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <chrono>
#else
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>
#endif

namespace kovit::station {

namespace {

// The set-up dialog, or any other, runs an event loop of its own: it is closed first, or the
// window would close behind it and the program would wait on the dialog for ever.
void CloseWithItsDialogs(QWidget& window) {
  for (int i = 0; i < 8; ++i) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->close()) break;
  }
  window.close();
}

}  // namespace

#ifdef _WIN32

namespace {

// Windows ends a session (log-off, shut-down) with a message to every window rather than a
// signal: the window is closed before the message is answered, since the process may be
// ended as soon as it is.
class EndOfSession : public QAbstractNativeEventFilter {
 public:
  explicit EndOfSession(QWidget& window) : window_(window) {}
  bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_ENDSESSION && msg->wParam == TRUE) {
      CloseWithItsDialogs(window_);
      // The process may end once the message is answered: the window's own bound on keeping
      // a stopped run's records passes first, the events flowing meanwhile.
      const QDeadlineTimer deadline(std::chrono::seconds(7));
      while (window_.isVisible() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      }
    }
    return false;
  }

 private:
  QWidget& window_;
};

}  // namespace

void CloseOnTerminationSignals(QWidget& window) {
  static EndOfSession filter(window);
  QCoreApplication::instance()->installNativeEventFilter(&filter);
}

#else

namespace {

int signal_socket[2] = {-1, -1};

// A signal handler may do next to nothing: it wakes the event loop through a socket.
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signal_socket[0], &byte, 1);
}

}  // namespace

void CloseOnTerminationSignals(QWidget& window) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_socket) != 0) return;
  auto* notifier = new QSocketNotifier(signal_socket[1], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
    char byte = 0;
    [[maybe_unused]] const auto read = ::read(signal_socket[1], &byte, 1);
    CloseWithItsDialogs(window);
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
}

#endif

}  // namespace kovit::station
