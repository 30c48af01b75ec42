/*
 * Spawns a program with two pipes for its output, drains both until each reaches end of file, and
 * only then reaps it. Waiting first could hang for good, since a child that fills a pipe blocks
 * until somebody reads it. A grandchild that inherits a pipe and keeps it open holds the call as
 * well.
 */
#include "testkit/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace kovit::testing {

ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `words`, which must stay unchanged until the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Without a display, as on a machine with none.
  std::vector<char*> envp;
  for (char** variable = environ; *variable; ++variable) {
    // The lengths count the '=', so a longer name such as QT_QPA_PLATFORMTHEME is passed on.
    if (std::strncmp(*variable, "DISPLAY=", 8) != 0 &&
        std::strncmp(*variable, "WAYLAND_DISPLAY=", 16) != 0 &&
        std::strncmp(*variable, "QT_QPA_PLATFORM=", 16) != 0) {
      envp.push_back(*variable);
    }
  }
  envp.push_back(nullptr);

  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  const auto started = std::chrono::steady_clock::now();
  const auto since_start = [started] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
        .count();
  };
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  // The parent's write ends go next: while one stayed open, the reads below would never meet end
  // of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  ProgramOutcome outcome;
  if (spawned != 0) {
    ::close(out[0]);
    ::close(err[0]);
    outcome.err = std::strerror(spawned);
    return outcome;
  }
  pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&outcome.out, &outcome.err};
  int open = 2;
  while (open > 0) {
    if (::poll(streams, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up without data also leads to the read, whose 0 closes the stream; poll skips an
      // entry whose descriptor is -1.
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t got = ::read(streams[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        if (i == 0 && outcome.first_out_ms < 0) outcome.first_out_ms = since_start();
        texts[i]->append(chunk, static_cast<std::size_t>(got));
      } else {
        ::close(streams[i].fd);
        streams[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  outcome.ended_ms = since_start();
  // A program ended by a signal gives -1.
  outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace kovit::testing
