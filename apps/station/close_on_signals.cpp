#include "apps/station/close_on_signals.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>
#endif

namespace kovit::station {

#ifdef _WIN32

void CloseOnTerminationSignals(QWidget&) {}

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
    window.close();
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
}

#endif

}  // namespace kovit::station
