#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <string>
#include <vector>

// A client that writes exactly the bytes a row of a test asks for, as an attacker would, and
// reads what comes back: no library between the test and the board's socket.
namespace kovit::testing {

struct HttpAnswer {
  int status = 0;  // 0: the connection ended with no status line
  std::string head;
  std::string body;
  std::chrono::milliseconds took{0};
};

inline int Connect(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (s >= 0) ::close(s);
    return -1;
  }
  return s;
}

inline bool SendAll(int s, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(s, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// What came back until the answer was whole (by its Content-Length), the board closed, or
// `within` passed.
inline HttpAnswer ReadAnswer(int s, std::chrono::milliseconds within, bool head_only = false) {
  const auto start = std::chrono::steady_clock::now();
  std::string got;
  HttpAnswer answer;
  for (;;) {
    const auto left = within - std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start);
    if (left.count() <= 0) break;
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[65536];
    const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
    const auto end = got.find("\r\n\r\n");
    if (end == std::string::npos) continue;
    std::string head = got.substr(0, end);
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto length = lower.find("content-length:");
    if (length == std::string::npos) {
      if (head.rfind("HTTP/1.1 304", 0) == 0) break;  // never a body
      continue;
    }
    const std::size_t body = std::stoul(head.substr(length + 15));
    if (head_only || got.size() >= end + 4 + body) break;
  }
  answer.took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  const auto end = got.find("\r\n\r\n");
  answer.head = got.substr(0, end);
  if (end != std::string::npos) answer.body = got.substr(end + 4);
  if (got.rfind("HTTP/1.", 0) == 0 && got.size() > 12) answer.status = std::stoi(got.substr(9, 3));
  return answer;
}

// One request's bytes on a connection of its own, and its answer.
inline HttpAnswer Exchange(int port, const std::string& request,
                           std::chrono::milliseconds within = std::chrono::milliseconds(10000)) {
  const auto start = std::chrono::steady_clock::now();
  const int s = Connect(port);
  if (s < 0) return {};
  SendAll(s, request);
  HttpAnswer answer = ReadAnswer(s, within, request.rfind("HEAD ", 0) == 0);
  ::close(s);
  answer.took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  return answer;
}

inline HttpAnswer Get(int port, const std::string& target) {
  return Exchange(port, "GET " + target + " HTTP/1.1\r\nHost: board\r\n\r\n");
}

}  // namespace kovit::testing
