/*
 * Turns each parsed HTTP request into a plain Request, hands it to the handler with a Reply, and
 * writes the Answer back through Qt's responder. The Reply owns the request's state until its one
 * Send, which may come after handleRequest has returned. Send ends by telling the ClientGuard,
 * which then waits for the connection's next head or closes it.
 */
#include "board/http_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <optional>

#include "board/client_guard.h"

namespace kovit::board {

struct Reply::State {
  std::optional<QHttpServerResponder> responder;
  // Null once the socket is deleted, which the guard arranges on disconnect, so a late answer
  // finds no dangling pointer.
  QPointer<QTcpSocket> socket;
  QPointer<ClientGuard> guard;
  bool head = false;
  bool close = false;
};

Reply::Reply(std::unique_ptr<State> state) : state_(std::move(state)) {}
Reply::Reply(Reply&& other) noexcept = default;
Reply& Reply::operator=(Reply&& other) noexcept = default;

Reply::~Reply() {
  // Send empties state_, so an answered or moved-from Reply sends nothing here.
  if (state_) Send({500, "text/plain; charset=utf-8", "the board could not make this page\n", {}});
}

bool Reply::Gone() const {
  return !state_ || !state_->socket || state_->socket->state() != QAbstractSocket::ConnectedState;
}

void Reply::Send(const Answer& answer) {
  // Taken before any check: a second Send finds null and returns.
  const std::unique_ptr<State> state = std::move(state_);
  if (!state || !state->socket || state->socket->state() != QAbstractSocket::ConnectedState) {
    return;
  }
  QHttpServerResponder& responder = *state->responder;
  responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(answer.status));
  if (!answer.content_type.isEmpty()) responder.writeHeader("Content-Type", answer.content_type);
  // A 304 says nothing of the page's length: the page the client holds keeps its own.
  if (answer.status != 304) {
    responder.writeHeader("Content-Length", QByteArray::number(answer.body.size()));
  }
  for (const auto& [name, value] : answer.headers) responder.writeHeader(name, value);
  const bool close = answer.close || state->close;
  if (close) responder.writeHeader("Connection", "close");
  // For a HEAD, Content-Length above still counts the body left out here.
  responder.writeBody(state->head ? QByteArray() : answer.body);
  // Last, since with `close` the guard disconnects the socket, which must already hold the whole
  // answer.
  if (state->guard) state->guard->Answered(state->socket, close);
}

HttpServer::HttpServer(ClientGuard* guard, Handler handler, QObject* parent)
    : QAbstractHttpServer(parent), guard_(guard), handler_(std::move(handler)) {
  bind(guard);
}

bool HttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  Request asked;
  switch (request.method()) {
    case QHttpServerRequest::Method::Get:
      asked.method = Request::Method::kGet;
      break;
    case QHttpServerRequest::Method::Head:
      asked.method = Request::Method::kHead;
      break;
    default:
      asked.method = Request::Method::kOther;
  }
  const QUrl url = request.url();
  // Kept encoded, a %2F inside a segment stays distinct from a separating slash.
  asked.path = url.path(QUrl::FullyEncoded).toLatin1();
  asked.query = url.query(QUrl::FullyEncoded).toLatin1();
  asked.if_none_match = request.value("if-none-match");
  asked.close = request.value("connection").toLower().contains("close");
  auto state = std::make_unique<Reply::State>();
  state->responder.emplace(makeResponder(request, socket));
  state->socket = socket;
  state->guard = guard_;
  state->head = asked.method == Request::Method::kHead;
  state->close = asked.close;
  handler_(asked, Reply(std::move(state)));
  // True even if the answer is still to come; false would make Qt call missingHandler.
  return true;
}

void HttpServer::missingHandler(const QHttpServerRequest&, QTcpSocket*) {}

}  // namespace kovit::board
