#include "bench/display_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/proc_stats.h"

namespace kovit::bench {

namespace {

bool Exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

}  // namespace

DisplayServer::DisplayServer() {
  int number = 90;
  while (number < 200 && (Exists("/tmp/.X" + std::to_string(number) + "-lock") ||
                          Exists("/tmp/.X11-unix/X" + std::to_string(number)))) {
    ++number;
  }
  const std::string display = ":" + std::to_string(number);
  pid_ = fork();
  if (pid_ < 0) return;
  if (pid_ == 0) {
    // Xvfb's chatter is of no use to the table.
    freopen("/dev/null", "w", stderr);
    freopen("/dev/null", "w", stdout);
    execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
  const double until = MonotonicSeconds() + 10;
  while (MonotonicSeconds() < until) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {  // no Xvfb, or it refused the display
      pid_ = -1;
      return;
    }
    if (Exists(socket)) {
      name_ = display;
      return;
    }
    usleep(20000);
  }
}

DisplayServer::~DisplayServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace kovit::bench
