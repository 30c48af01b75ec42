#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <chrono>
#include <map>
#include <memory>

#include "board/request_head.h"

class QTcpSocket;
class QTimer;

namespace kovit::board {

// What one client may cost the board before it is let go.
struct ClientLimits {
  int connections = 200;            // at once; see ClientGuard for who gives way
  qint64 request_head = 16 * 1024;  // the request line and the headers together, in bytes
  int header_lines = 100;
  // For a whole head, from the connection or its last answer; as long again for an answer
  // that the client takes nothing of.
  std::chrono::milliseconds head_within{5000};
  // The networks a client may come from; none: any.
  QList<QPair<QHostAddress, int>> networks;
};

// The board's listening socket, with the bounds that the HTTP parser behind it (Qt HTTP
// Server 6.4) has none of: connections at once, a request head's size and lines, and a client
// that sends it slowly, not at all, or never reads its answer. Each connection's bytes are
// looked at (HeadScan) before the parser reads them, since this one's readyRead is connected
// first; a head past a bound, or one the board does not answer, is answered here with its
// status and the connection closed, so that no client holds the board's memory, sockets or
// time from the others. Only a whole head the board takes reaches the parser; nothing reaches
// it while that request is being answered.
//
// When every connection is taken, a new one takes the place of the one that has said nothing
// for longest (an idle keep-alive, a silent client), or failing that of the slowest head
// coming for over half a second; that one is answered 408: a flood of silent connections cannot
// lock the others out. When every connection is being answered or sending its head, the new
// one is answered 503.
class ClientGuard : public QTcpServer {
 public:
  explicit ClientGuard(ClientLimits limits, QObject* parent = nullptr);
  ~ClientGuard() override;

  int Connected() const { return static_cast<int>(connections_.size()); }
  // Clients let go for a bound, since the start: what a test waits on.
  int Refused() const { return refused_; }

  // The connection's request was answered (its bytes written to the socket): its next head
  // gets time of its own, or, with `close`, the connection ends once the answer has gone.
  void Answered(QTcpSocket* socket, bool close);

 private:
  struct Connection;
  void incomingConnection(qintptr descriptor) override;
  void Look(QTcpSocket* socket);
  void Expired(QTcpSocket* socket);
  void Refuse(QTcpSocket* socket, const char* status_line, const QByteArray& headers = {});
  // Ends a connection that is not mid-request, quietly; false when none is.
  bool GiveWayToANewOne();
  Connection* Of(QTcpSocket* socket);

  ClientLimits limits_;
  std::map<QTcpSocket*, std::unique_ptr<Connection>> connections_;
  int refused_ = 0;
};

}  // namespace kovit::board
