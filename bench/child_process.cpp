#include "bench/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "bench/proc_stats.h"

namespace kovit::bench {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::vector<std::pair<std::string, std::string>>& environment) {
  int input[2];
  int output[2];
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  to_child_ = input[1];
  from_child_ = output[0];
}

ChildProcess::~ChildProcess() {
  Finish(std::chrono::seconds(1));
}

void ChildProcess::Send(const std::string& line) {
  const std::string text = line + "\n";
  if (to_child_ >= 0 && write(to_child_, text.data(), text.size()) < 0) {
    close(to_child_);
    to_child_ = -1;
  }
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds deadline) {
  const double until = MonotonicSeconds() + deadline.count() / 1000.0;
  for (;;) {
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    const double left = until - MonotonicSeconds();
    if (left <= 0 || from_child_ < 0) return std::nullopt;
    pollfd wait{from_child_, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char chunk[512];
    const ssize_t got = read(from_child_, chunk, sizeof chunk);
    if (got <= 0) {
      close(from_child_);
      from_child_ = -1;
      return std::nullopt;
    }
    pending_.append(chunk, static_cast<std::size_t>(got));
  }
}

int ChildProcess::Finish(std::chrono::milliseconds grace) {
  if (finished_) return status_;
  finished_ = true;
  if (to_child_ >= 0) close(to_child_);
  to_child_ = -1;
  const double until = MonotonicSeconds() + grace.count() / 1000.0;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (MonotonicSeconds() > until) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      status_ = -1;
      if (from_child_ >= 0) close(from_child_);
      return status_;
    }
    usleep(10000);
  }
  if (from_child_ >= 0) close(from_child_);
  from_child_ = -1;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return status_;
}

}  // namespace kovit::bench
