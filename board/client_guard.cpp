#include "board/client_guard.h"

#include <sys/ioctl.h>

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace kovit::board {

namespace {

bool FromAllowedNetwork(const QHostAddress& peer, const ClientLimits& limits) {
  if (limits.networks.isEmpty()) return true;
  // An IPv4 client on a dual-stack socket comes as ::ffff:a.b.c.d.
  bool v4 = false;
  const QHostAddress plain(peer.toIPv4Address(&v4));
  return std::any_of(limits.networks.begin(), limits.networks.end(),
                     [&](const QPair<QHostAddress, int>& network) {
                       return peer.isInSubnet(network) || (v4 && plain.isInSubnet(network));
                     });
}

// How long a refused client has to take its answer before it is cut off.
constexpr int kRefusalDrainMs = 1000;
// How long a head may have been coming before a new connection may take its place.
constexpr qint64 kSlowHeadGivesWayMs = 1000;

// Whether bytes wait for the connection, in Qt's buffer or still in the system's: one that
// sent its head a moment ago has not said nothing.
bool HasUnread(QTcpSocket* socket) {
  int waiting = 0;
  return socket->bytesAvailable() > 0 ||
         (::ioctl(static_cast<int>(socket->socketDescriptor()), FIONREAD, &waiting) == 0 &&
          waiting > 0);
}
// After a failed accept (out of descriptors), Qt stops accepting: it starts again after this.
constexpr int kAcceptAgainMs = 100;

}  // namespace

struct ClientGuard::Connection {
  enum class State { kWaiting, kAnswering, kClosing };
  State state = State::kWaiting;
  HeadScan head;
  QTimer* deadline = nullptr;  // the socket's child
  QElapsedTimer waiting;       // since it began waiting for a head
  qint64 written = 0;          // of its answers, so far: an answer the client takes moves it
  qint64 written_at_deadline = -1;
  bool close_after_answer = false;
};

ClientGuard::ClientGuard(ClientLimits limits, QObject* parent)
    : QTcpServer(parent), limits_(std::move(limits)) {
  connect(this, &QTcpServer::acceptError, this,
          [this] { QTimer::singleShot(kAcceptAgainMs, this, [this] { resumeAccepting(); }); });
}

ClientGuard::~ClientGuard() {
  // The sockets are this server's children and go with it; their records first.
  for (auto& [socket, connection] : connections_) socket->disconnect(this);
  connections_.clear();
}

ClientGuard::Connection* ClientGuard::Of(QTcpSocket* socket) {
  const auto found = connections_.find(socket);
  return found == connections_.end() ? nullptr : found->second.get();
}

void ClientGuard::incomingConnection(qintptr descriptor) {
  auto* socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    return;
  }
  if (!FromAllowedNetwork(socket->peerAddress(), limits_)) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    ++refused_;
    socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
    QTimer::singleShot(kRefusalDrainMs, socket, [socket] { socket->abort(); });
    return;
  }
  if (Connected() >= limits_.connections && !GiveWayToANewOne()) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    ++refused_;
    socket->write(
        "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 1\r\n"
        "Connection: close\r\n\r\n");
    socket->disconnectFromHost();
    QTimer::singleShot(kRefusalDrainMs, socket, [socket] { socket->abort(); });
    return;
  }
  // Qt reads no more than this from the system while nobody takes it: a client that sends
  // faster than the board looks is held back by TCP, not kept in memory.
  socket->setReadBufferSize(limits_.request_head + 4096);
  auto connection =
      std::make_unique<Connection>(Connection{Connection::State::kWaiting,
                                              HeadScan(limits_.request_head, limits_.header_lines),
                                              new QTimer(socket),
                                              {},
                                              0,
                                              -1,
                                              false});
  connection->deadline->setSingleShot(true);
  connection->deadline->setInterval(limits_.head_within);
  connect(connection->deadline, &QTimer::timeout, this, [this, socket] { Expired(socket); });
  connection->deadline->start();
  connection->waiting.start();
  connections_[socket] = std::move(connection);
  connect(socket, &QObject::destroyed, this, [this, socket] { connections_.erase(socket); });
  connect(socket, &QTcpSocket::bytesWritten, this, [this, socket](qint64 bytes) {
    if (Connection* c = Of(socket)) c->written += bytes;
  });
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  // Connected before the parser's own: this one sees each byte first.
  connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Look(socket); });
  addPendingConnection(socket);
}

bool ClientGuard::GiveWayToANewOne() {
  // The one that said nothing for longest; failing that, the slowest head past a second.
  QTcpSocket* longest = nullptr;
  qint64 waited = -1;
  QTcpSocket* slowest = nullptr;
  qint64 slow = kSlowHeadGivesWayMs;
  for (const auto& [socket, connection] : connections_) {
    if (connection->state == Connection::State::kClosing) {
      // Answered already, or refused: only its last bytes are going.
      QTcpSocket* closing = socket;
      connections_.erase(closing);
      closing->abort();
      return true;
    }
    if (connection->state != Connection::State::kWaiting) continue;
    const qint64 elapsed = connection->waiting.elapsed();
    if (connection->head.Started() || HasUnread(socket)) {
      if (connection->head.Started() && elapsed > slow) {
        slow = elapsed;
        slowest = socket;
      }
    } else if (elapsed > waited) {
      waited = elapsed;
      longest = socket;
    }
  }
  if (!longest) longest = slowest;
  if (!longest) return false;
  // Its place is taken at once; it is told why, and its socket goes once that is said.
  connections_.erase(longest);
  Refuse(longest, "HTTP/1.1 408 Request Timeout");
  return true;
}

void ClientGuard::Look(QTcpSocket* socket) {
  Connection* connection = Of(socket);
  if (!connection) return;
  if (connection->state != Connection::State::kWaiting) {
    // Not the parser's: a second request while the first is answered, or bytes after a
    // refusal. Dropped, and the connection ends with the answer.
    socket->read(socket->bytesAvailable());
    connection->close_after_answer = true;
    return;
  }
  const QByteArray seen = socket->peek(socket->bytesAvailable());
  switch (connection->head.Feed(seen)) {
    case HeadScan::Verdict::kMore:
      return;
    case HeadScan::Verdict::kWhole:
      // The parser takes it from here; the answer sets the clock again.
      connection->state = Connection::State::kAnswering;
      connection->deadline->stop();
      return;
    case HeadScan::Verdict::kTooLarge:
      return Refuse(socket, "HTTP/1.1 431 Request Header Fields Too Large");
    case HeadScan::Verdict::kBadRequest:
      return Refuse(socket, "HTTP/1.1 400 Bad Request");
    case HeadScan::Verdict::kNotAllowed:
      return Refuse(socket, "HTTP/1.1 405 Method Not Allowed",
                    QByteArray("Allow: ") + kAllowedMethods + "\r\n");
    case HeadScan::Verdict::kNotSupported:
      return Refuse(socket, "HTTP/1.1 505 HTTP Version Not Supported");
  }
}

void ClientGuard::Answered(QTcpSocket* socket, bool close) {
  Connection* connection = Of(socket);
  if (!connection || connection->state != Connection::State::kAnswering) return;
  if (close || connection->close_after_answer) {
    connection->state = Connection::State::kClosing;
    socket->disconnectFromHost();
  } else {
    connection->state = Connection::State::kWaiting;
    connection->head.Reset();
    connection->waiting.start();
  }
  connection->written_at_deadline = connection->written;
  connection->deadline->start();
}

void ClientGuard::Expired(QTcpSocket* socket) {
  Connection* connection = Of(socket);
  if (!connection) return;
  // A client that takes its answer, however slowly, is given the time; one that has taken
  // nothing of it since the last look is cut off, its answer dropped.
  if (socket->bytesToWrite() > 0) {
    if (connection->written > connection->written_at_deadline) {
      connection->written_at_deadline = connection->written;
      connection->deadline->start();
      return;
    }
    ++refused_;
    socket->abort();
    return;
  }
  if (connection->state == Connection::State::kClosing) {
    socket->abort();
    return;
  }
  if (connection->head.Started()) return Refuse(socket, "HTTP/1.1 408 Request Timeout");
  // An idle connection, new or after its answers: let go without a word, as HTTP lets a
  // server end a persistent connection.
  connection->state = Connection::State::kClosing;
  socket->disconnectFromHost();
  connection->deadline->setInterval(kRefusalDrainMs);
  connection->deadline->start();
}

void ClientGuard::Refuse(QTcpSocket* socket, const char* status_line, const QByteArray& headers) {
  ++refused_;
  // Nothing more reaches the parser; what comes is dropped (Look, kClosing).
  Connection* connection = Of(socket);
  if (connection) {
    connection->state = Connection::State::kClosing;
    connection->deadline->setInterval(kRefusalDrainMs);
    connection->deadline->start();
  }
  disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
  connect(socket, &QTcpSocket::readyRead, socket,
          [socket] { socket->read(socket->bytesAvailable()); });
  socket->write(QByteArray(status_line) + "\r\n" + headers +
                "Content-Length: 0\r\nConnection: close\r\n\r\n");
  socket->disconnectFromHost();
  if (!connection) QTimer::singleShot(kRefusalDrainMs, socket, [socket] { socket->abort(); });
}

}  // namespace kovit::board
