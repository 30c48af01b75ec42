/*
 * Relays TCP connections to a server port on localhost from one thread, which polls a wake-up
 * pipe, the listener and the sockets of its links. Other threads ask for a mode by storing it and
 * writing a byte to the pipe; the loop applies it between rounds and then publishes it, which
 * releases the waiting caller. The links and the listener belong to that thread while it runs, so
 * the constructor listens before starting it and the destructor joins it before closing them.
 */
#include "tests/support/tcp_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kovit::testing {

namespace {

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

[[noreturn]] void Fail(const char* doing) {
  throw std::runtime_error(std::string("tcp proxy: cannot ") + doing + ": " + std::strerror(errno));
}

}  // namespace

TcpProxy::TcpProxy(std::uint16_t target_port) : target_port_(target_port) {
  if (pipe(wake_) != 0) Fail("make its wake-up pipe");
  // Done before the thread starts, so Port() is already valid when the constructor returns.
  Listen();
  thread_ = std::thread([this] { Loop(); });
}

TcpProxy::~TcpProxy() {
  // Set before the byte is written, so that the loop finds it when the byte wakes it.
  quit_ = true;
  const char byte = 0;
  (void)!write(wake_[1], &byte, 1);
  thread_.join();
  CloseAll();
  if (listener_ >= 0) close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

void TcpProxy::Listen() {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) Fail("make a socket");
  const int yes = 1;
  // Lets the same port be bound again after a cut, while its old connections may still linger in
  // TIME_WAIT.
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // The first time on any free port, again on the same one after a cut.
  sockaddr_in address = Loopback(port_);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Fail("bind");
  if (listen(listener_, 64) != 0) Fail("listen");
  socklen_t size = sizeof address;
  if (getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    Fail("read its port");
  }
  port_ = ntohs(address.sin_port);
}

void TcpProxy::Become(Mode mode) {
  mode_ = mode;
  // Ends the loop's poll at once; without it the change could wait for the one-second timeout.
  const char byte = 0;
  (void)!write(wake_[1], &byte, 1);
  // Said only once the thread has taken it: a test's next step meets the new mode.
  while (applied_mode_.load() != mode) std::this_thread::yield();
}

void TcpProxy::CloseAll() {
  for (const Link& link : links_) {
    close(link.client);
    if (link.server >= 0) close(link.server);
  }
  links_.clear();
}

void TcpProxy::Accept() {
  const int client = accept(listener_, nullptr, nullptr);
  if (client < 0) return;
  ++accepted_;
  if (applied_ == Mode::kStall) {
    links_.push_back({client, -1});
    return;
  }
  const int server = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = Loopback(target_port_);
  if (server < 0 ||
      connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (server >= 0) close(server);
    close(client);
    return;
  }
  std::string asked;
  {
    // The test thread may be changing the text at this moment. The link gets its own copy, so a
    // later change touches only connections taken after it.
    std::lock_guard lock(stall_when_asked_mutex_);
    asked = stall_when_asked_;
  }
  links_.push_back({client, server, stall_after_startup_.load(), asked});
}

void TcpProxy::StallEachAsked(const std::string& text) {
  std::lock_guard lock(stall_when_asked_mutex_);
  stall_when_asked_ = text;
}

bool TcpProxy::Relay(Link& link, bool from_client) {
  const int from = from_client ? link.client : link.server;
  const int to = from_client ? link.server : link.client;
  char buffer[16384];
  ssize_t got = read(from, buffer, sizeof buffer);
  if (got <= 0) return false;
  // Stalled, or a connection that never reached the server: taken in, and dropped.
  if (applied_ == Mode::kStall || to < 0 || link.stalled) return true;
  // The whole chunk holding the text is withheld, bytes before it included, and from then on the
  // link drops traffic both ways.
  if (from_client && !link.stall_when_asked.empty() &&
      std::search(buffer, buffer + got, link.stall_when_asked.begin(),
                  link.stall_when_asked.end()) != buffer + got) {
    link.stalled = true;
    return true;
  }
  if (link.stall_after_startup && !from_client) {
    // ReadyForQuery: 'Z', its length 5, the transaction's state. What follows it is dropped.
    static constexpr char kReady[] = {'Z', 0, 0, 0, 5};
    const char* const ready = std::search(buffer, buffer + got, kReady, kReady + sizeof kReady);
    // Without a match `ready` is the end of the data and this is false. With one at offset 100 of
    // 200 bytes, `got` becomes 100 + 5 + 1 = 106: the state byte still passes, the other 94 are
    // dropped.
    if (ready + sizeof kReady < buffer + got) {
      got = ready + sizeof kReady + 1 - buffer;
      link.stalled = true;
    }
  }
  // A write may take only part of the chunk, so the rest is offered again until all of it is out.
  for (ssize_t sent = 0; sent < got;) {
    const ssize_t wrote = write(to, buffer + sent, static_cast<size_t>(got - sent));
    if (wrote <= 0) return false;
    sent += wrote;
  }
  return true;
}

void TcpProxy::Loop() {
  while (!quit_) {
    const Mode wanted = mode_.load();
    if (wanted != applied_) {
      if (wanted == Mode::kCut) {
        CloseAll();
        close(listener_);
        // Keeps the closed listener out of the poll set below, and tells the destructor there is
        // none to close.
        listener_ = -1;
      } else if (applied_ == Mode::kCut) {
        Listen();
      } else if (wanted == Mode::kPass) {
        // Stalled connections never reached the server: they end, as after a lost network.
        std::vector<Link> kept;
        for (const Link& link : links_) {
          if (link.server >= 0) {
            kept.push_back(link);
          } else {
            close(link.client);
          }
        }
        links_ = kept;
      }
      applied_ = wanted;
      // Published only after the sockets have changed, so a caller coming back from Cut() finds
      // the listener already closed.
      applied_mode_ = wanted;
    }
    // The order matters: pipe, listener, then client and server of each link. `at` walks the
    // results in the same order below.
    std::vector<pollfd> watched{{wake_[0], POLLIN, 0}};
    if (listener_ >= 0) watched.push_back({listener_, POLLIN, 0});
    for (const Link& link : links_) {
      watched.push_back({link.client, POLLIN, 0});
      if (link.server >= 0) watched.push_back({link.server, POLLIN, 0});
    }
    if (poll(watched.data(), watched.size(), 1000) < 0) continue;
    std::size_t at = 0;
    if (watched[at++].revents) {
      char drained[64];
      (void)!read(wake_[0], drained, sizeof drained);
    }
    if (listener_ >= 0 && watched[at++].revents) Accept();
    std::vector<Link> alive;
    for (std::size_t i = 0; i < links_.size(); ++i) {
      // A copy, because Relay() may mark the link as stalled; the mark lasts because this copy
      // goes into `alive`.
      Link link = links_[i];
      bool open = true;
      if (at < watched.size() && watched[at].fd == link.client) {
        if (watched[at].revents) open = Relay(link, true);
        ++at;
      }
      if (link.server >= 0 && at < watched.size() && watched[at].fd == link.server) {
        // Once the client's side has ended the server's is not read, but `at` still steps over its
        // entry to stay in line with the next link.
        if (open && watched[at].revents) open = Relay(link, false);
        ++at;
      }
      if (open) {
        alive.push_back(link);
      } else {
        close(link.client);
        if (link.server >= 0) close(link.server);
      }
    }
    // A link accepted in this round is past the watched ones: kept, and watched next round.
    links_ = alive;
  }
}

}  // namespace kovit::testing
