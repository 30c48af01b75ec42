#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QPointer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QTcpSocket;

// The board's HTTP, on Debian's Qt HTTP Server (6.4): its parser and its responder, which
// share the program's event loop. The module is a technology preview whose writing calls
// change in later Qt (a responder handed to the request's handler, headers as QHttpHeaders):
// this file and its header are the only ones that call it, so that a Qt update is a change
// here alone. What the board answers is plain values: a Request in, an Answer out.
namespace kovit::board {

class ClientGuard;

// A request as the board reads it: its method, and its target as the client sent it (still
// percent-encoded: the routes decode it and check its UTF-8).
struct Request {
  enum class Method { kGet, kHead, kOther };
  Method method = Method::kGet;
  QByteArray path;
  QByteArray query;
  QByteArray if_none_match;
  bool close = false;  // the client asked for the connection to end after the answer
};

// An answer, whole: its status, its body and its headers. A HEAD is answered with the
// headers the same GET would have, and no body.
struct Answer {
  int status = 200;
  QByteArray content_type;
  QByteArray body;
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  bool close = false;  // the connection ends once it has gone
};

// The way back to one request's client: answered once, now or later (a page made on another
// thread). A client gone in between is answered by nobody; a Reply dropped without an answer
// answers 500, so that no connection waits for ever. A stream of events (the live board) would
// be a second way to answer, beside Send: the head now, the rest as it comes.
class Reply {
 public:
  Reply(Reply&& other) noexcept;
  Reply& operator=(Reply&& other) noexcept;
  ~Reply();

  void Send(const Answer& answer);
  // The client went away before its answer.
  bool Gone() const;

  struct State;

 private:
  friend class HttpServer;
  explicit Reply(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

class HttpServer : public QAbstractHttpServer {
 public:
  using Handler = std::function<void(const Request&, Reply)>;
  // Serves what `guard` lets through (it listens already, and becomes this one's child).
  HttpServer(ClientGuard* guard, Handler handler, QObject* parent = nullptr);

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  QPointer<ClientGuard> guard_;
  Handler handler_;
};

}  // namespace kovit::board
