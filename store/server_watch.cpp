#include "store/server_watch.h"

#include <libpq-fe.h>
#include <QSqlDriver>
#include <QVariant>
#include <algorithm>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include "store/sql.h"

namespace kovit::store {

namespace {

// How often a watch on an opening looks again for the connection's socket, once its bound
// passed while libpq was still connecting (which connect_timeout ends).
constexpr std::chrono::milliseconds kOpeningLooksAgain{100};

// The socket under the driver's connection, or -1.
int SocketOf(const QSqlDriver* driver) {
  const QVariant handle = driver->handle();
  // Qt names the type by libpq's typedef or by the struct behind it, as the build saw it.
  if (!handle.isValid() ||
      (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0)) {
    return -1;
  }
  PGconn* const connection = *static_cast<PGconn* const*>(handle.data());
  return connection ? PQsocket(connection) : -1;
}

}  // namespace

Deadline Sooner(Deadline deadline, std::chrono::milliseconds bound) {
  const Deadline now = std::chrono::steady_clock::now();
  // Compared as what is left: max() plus a bound would overflow.
  return deadline - now < bound ? deadline : now + bound;
}

std::chrono::milliseconds Left(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

ServerWatch::ServerWatch(const QSqlDatabase& database, std::chrono::milliseconds bound)
    : ServerWatch(database, Sooner(kNoDeadline, bound)) {}

// The socket is read here, on the connection's own thread: the watcher touches nothing of
// the driver's but it.
ServerWatch::ServerWatch(const QSqlDatabase& database, Deadline until)
    : socket_(IsPostgres(database) ? SocketOf(database.driver()) : -1) {
  if (socket_ >= 0) watcher_ = std::thread([this, until] { Watch(until); });
}

// The driver's connection is read from the watcher once the bound has passed, while open() may
// still run on its own thread: libpq has made the connection and the driver keeps it (one
// pointer, written once) before the driver's first question waits on the server, and no
// question can be bounded without its socket.
ServerWatch::ServerWatch(Opening, const QSqlDatabase& database, Deadline until)
    : socket_(-1), opening_(IsPostgres(database) ? database.driver() : nullptr) {
  if (opening_) watcher_ = std::thread([this, until] { Watch(until); });
}

ServerWatch::~ServerWatch() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  done_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

void ServerWatch::Watch(Deadline until) {
  std::unique_lock lock(mutex_);
  const auto finished = [this] { return finished_; };
  if (done_.wait_until(lock, until, finished)) return;
  if (!opening_) return ShutDown(socket_);
  for (;;) {
    if (const int socket = SocketOf(opening_); socket >= 0) return ShutDown(socket);
    if (done_.wait_for(lock, kOpeningLooksAgain, finished)) return;
  }
}

void ServerWatch::ShutDown(int socket) {
  // Said before the cut, so that the call it ends already sees why. Shutting the socket down,
  // not closing it: the descriptor stays the driver's to close, and its blocked read returns
  // with the connection ended.
  cut_ = true;
#ifdef _WIN32
  ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
#else
  ::shutdown(socket, SHUT_RDWR);
#endif
}

}  // namespace kovit::store
