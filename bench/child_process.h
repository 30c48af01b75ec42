#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kovit::bench {

// A process the benchmark runs and talks to by lines: commands on its standard input,
// answers on its standard output. Its standard error is the benchmark's own.
class ChildProcess {
 public:
  // Runs `arguments` (the program first) with `environment` added to this one's.
  ChildProcess(const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& environment);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  void Send(const std::string& line);
  // The next line, without its end; nothing when the child closed its output or the
  // deadline passed.
  std::optional<std::string> ReadLine(std::chrono::milliseconds deadline);
  // Closes the child's input, waits for it to end (killing it after `grace`), and returns
  // its exit status, or -1 when it had to be killed.
  int Finish(std::chrono::milliseconds grace = std::chrono::seconds(5));

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string pending_;
  bool finished_ = false;
  int status_ = -1;
};

}  // namespace kovit::bench
