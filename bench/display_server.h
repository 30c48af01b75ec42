#pragma once

#include <sys/types.h>

#include <string>

namespace kovit::bench {

// An Xvfb of the benchmark's own, so that the windows are drawn by a real X server and
// that server's CPU is the windows' alone.
class DisplayServer {
 public:
  // Starts Xvfb on the first free display from :90; Started() says whether it came up.
  DisplayServer();
  ~DisplayServer();
  DisplayServer(const DisplayServer&) = delete;
  DisplayServer& operator=(const DisplayServer&) = delete;

  bool Started() const { return pid_ > 0 && !name_.empty(); }
  const std::string& Name() const { return name_; }  // ":90"
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace kovit::bench
