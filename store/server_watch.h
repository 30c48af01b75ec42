#pragma once

#include <QSqlDatabase>
#include <QSqlDriver>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kovit::store {

// The longest a program waits for a server to answer one piece of work (a run added, a
// version read) on a connection it already has; an answer takes milliseconds on a line.
inline constexpr std::chrono::seconds kServerAnswerBound{20};
// The longest a program waits to part from a server: the statements it kept prepared are freed
// there one round trip each, though the session's end frees them anyway.
inline constexpr std::chrono::seconds kServerPartingBound{2};

// When a piece of work on a server must be over, whatever the server or the network does:
// every wait on it until then is bounded together. None (max()) leaves each question its own
// kServerAnswerBound.
using Deadline = std::chrono::steady_clock::time_point;
inline constexpr Deadline kNoDeadline = Deadline::max();
// `bound` from now, or `deadline` if that comes first.
Deadline Sooner(Deadline deadline, std::chrono::milliseconds bound);
// What is left until `deadline`, never below zero.
std::chrono::milliseconds Left(Deadline deadline);

// Bounds the work on a server's connection while it lives: once `bound` has passed, the
// connection's socket is shut down from a thread of its own, and the driver's call that waits
// on it returns at once with the connection lost. The network's own bounds (connect_timeout,
// keep-alives, tcp_user_timeout) see nothing wrong with a way that takes every byte and never
// answers, as a stalled proxy, a firewall or a NAT gateway that dropped its state can: without
// this, a station's forwarding would wait on one for ever. A SQLite connection is not watched.
class ServerWatch {
 public:
  ServerWatch(const QSqlDatabase& database, std::chrono::milliseconds bound);
  ServerWatch(const QSqlDatabase& database, Deadline until);
  // Bounds the connection's opening, made after this: Qt's driver asks the server several
  // things once libpq has connected, and connect_timeout bounds none of them.
  struct Opening {};
  ServerWatch(Opening, const QSqlDatabase& database, Deadline until);
  ~ServerWatch();
  ServerWatch(const ServerWatch&) = delete;
  ServerWatch& operator=(const ServerWatch&) = delete;

  // Whether the bound passed and the connection was cut.
  bool Cut() const { return cut_; }

 private:
  void Watch(Deadline until);
  void ShutDown(int socket);

  const int socket_;
  QSqlDriver* const opening_ = nullptr;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::atomic<bool> cut_{false};
  std::thread watcher_;
};

}  // namespace kovit::store
