#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kovit::testing {

// A TCP proxy on a free localhost port in front of a server's port, on a thread of its own,
// so that a test can take "the server" away without stopping it for every other test: it
// passes bytes both ways, stalls (accepts connections and bytes, forwards nothing, answers
// nothing and keeps every connection open, as a network that drops packets), or cuts (closes
// every connection and refuses new ones).
class TcpProxy {
 public:
  explicit TcpProxy(std::uint16_t target_port);
  ~TcpProxy();
  TcpProxy(const TcpProxy&) = delete;
  TcpProxy& operator=(const TcpProxy&) = delete;

  std::uint16_t Port() const { return port_; }
  // Connections taken since the proxy started: a test sees a client is under way.
  int Accepted() const { return accepted_; }

  void Pass() { Become(Mode::kPass); }
  void Stall() { Become(Mode::kStall); }
  void Cut() { Become(Mode::kCut); }
  // Each connection taken from now on stalls once the server has said it is ready for the
  // client's first query (PostgreSQL's ReadyForQuery; a connection without TLS, whose bytes the
  // proxy can read): the connection is made, what the client asks next is never answered.
  void StallEachAfterItsStartup() { stall_after_startup_ = true; }
  // Each connection taken from now on stalls when the client asks something that holds `text`
  // (a connection without TLS): the question never reaches the server, nor anything after it.
  void StallEachAsked(const std::string& text);

 private:
  enum class Mode { kPass, kStall, kCut };
  struct Link {
    int client;
    int server;  // -1 for a connection taken while stalled: it never reaches the server
    bool stall_after_startup = false;
    std::string stall_when_asked{};
    bool stalled = false;  // this connection alone
  };

  void Become(Mode mode);
  void Loop();
  void Listen();
  void CloseAll();
  void Accept();
  // Moves what one side sent to the other; false when either side closed.
  bool Relay(Link& link, bool from_client);

  std::uint16_t target_port_;
  std::uint16_t port_ = 0;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<Mode> mode_{Mode::kPass};
  Mode applied_ = Mode::kPass;  // the thread's own
  std::atomic<Mode> applied_mode_{Mode::kPass};
  std::vector<Link> links_;
  std::atomic<bool> quit_{false};
  std::atomic<int> accepted_{0};
  std::atomic<bool> stall_after_startup_{false};
  std::mutex stall_when_asked_mutex_;
  std::string stall_when_asked_;
  std::thread thread_;
};

}  // namespace kovit::testing
