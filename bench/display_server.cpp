#include "bench/display_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/proc_stats.h"

extern char** environ;

namespace kovit::bench {

// Xvfb picks a free display itself and writes its number to the descriptor given with
// -displayfd once it accepts connections: no hunting for a free number, no race for it.
DisplayServer::DisplayServer() {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Xvfb's chatter is of no use to the table; the pipe's end is its descriptor 3.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
  char program[] = "Xvfb";
  char displayfd[] = "-displayfd";
  char three[] = "3";
  char screen[] = "-screen";
  char zero[] = "0";
  char size[] = "1024x768x24";
  char nolisten[] = "-nolisten";
  char tcp[] = "tcp";
  char* argv[] = {program, displayfd, three, screen, zero, size, nolisten, tcp, nullptr};
  const int spawned = posix_spawnp(&pid_, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  if (spawned != 0) {
    pid_ = -1;
    close(ready[0]);
    return;
  }
  std::string number;
  pollfd wait{ready[0], POLLIN, 0};
  const double until = MonotonicSeconds() + 10;
  char digit = 0;
  while (MonotonicSeconds() < until && poll(&wait, 1, 100) >= 0) {
    if (!(wait.revents & (POLLIN | POLLHUP))) continue;
    if (read(ready[0], &digit, 1) != 1 || digit == '\n') break;
    number += digit;
  }
  close(ready[0]);
  if (digit == '\n' && !number.empty()) {
    name_ = ":" + number;
    return;
  }
  // No Xvfb, or it never became ready.
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

DisplayServer::~DisplayServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace kovit::bench
