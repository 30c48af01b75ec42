// kovit-line-board: the line's state in any browser on the plant's network, read from the
// line's PostgreSQL through its reader role; a service of the line's server.
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QLocale>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "board/board.h"
#include "board/board_options.h"
#include "board/client_guard.h"
#include "board/http_server.h"
#include "record/run_record.h"
#include "translations/translations.h"

namespace {

constexpr const char* kName = "kovit-line-board";

int signal_pipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  // The loop ends once it reads this; a full pipe means it is ending already.
  [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
}

// The service stops on SIGTERM (systemctl stop), a terminal on SIGINT: the loop ends, and with
// it every connection.
void QuitOnSignals(QCoreApplication& application) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) != 0) return;
  auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &application);
  QObject::connect(notifier, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

// Each connection is a descriptor: as many as the system lets this process have, so that the
// board's own bound on connections is what holds, not the system's default of 1,024.
void MostDescriptors() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(kName);
  QCoreApplication::setApplicationVersion(
      QString::fromStdString(kovit::record::ThisBuild().version));
  const auto options = kovit::board::BoardOptionsFrom(QCoreApplication::arguments());
  if (!options) {
    std::fprintf(stderr, "%s: %s (see --help)\n", kName, qPrintable(options.error().text));
    return 64;
  }
  if (options->help) {
    std::printf("%s", qPrintable(options->help_text));
    return 0;
  }
  if (options->version) {
    std::printf("%s %s\n", kName, qPrintable(QCoreApplication::applicationVersion()));
    return 0;
  }
  const QLocale locale =
      options->language.isEmpty() ? QLocale::system() : QLocale(options->language);
  QLocale::setDefault(locale);
  kovit::translations::Install(locale);
  MostDescriptors();

  kovit::board::BoardSettings settings;
  settings.maker.store = options->store;
  settings.maker.quiet_after = options->quiet_after;
  kovit::board::Board board(settings);
  kovit::board::ClientLimits limits;
  limits.networks = options->clients;
  auto* guard = new kovit::board::ClientGuard(limits);
  if (!guard->listen(options->address, options->port)) {
    std::fprintf(stderr, "%s: cannot serve on %s:%u: %s\n", kName,
                 qPrintable(options->address.toString()), options->port,
                 qPrintable(guard->errorString()));
    delete guard;
    return 2;
  }
  kovit::board::HttpServer server(
      guard, [&board](const kovit::board::Request& request, kovit::board::Reply reply) {
        board.Handle(request, std::move(reply));
      });
  const QString host = guard->serverAddress().protocol() == QAbstractSocket::IPv6Protocol
                           ? "[" + guard->serverAddress().toString() + "]"
                           : guard->serverAddress().toString();
  std::printf("%s: serving http://%s:%u/\n", kName, qPrintable(host), guard->serverPort());
  std::fflush(stdout);
  QuitOnSignals(application);
  return application.exec();
}
