/*
 * Runs a child program over two pipes and exchanges text lines with it. The constructor spawns the
 * child and keeps one end of each pipe; Send writes to its input, and ReadLine gathers output in a
 * buffer until a whole line is there. Finish closes the input, which a child reading it sees as
 * end of file, then reaps the process. The destructor calls Finish too, so the child never
 * outlives the object.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "bench/proc_stats.h"

extern char** environ;

namespace kovit::bench {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::vector<std::pair<std::string, std::string>>& environment) {
  int input[2];
  int output[2];
  // Close-on-exec keeps the parent's ends out of the child: if it inherited the write end of its
  // own input, it would never see end of file there.
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Everything the child needs is made here, before it exists: between fork and exec
  // another thread may hold a lock that setenv or an allocation would wait on for ever.
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) {
    const std::string entry = *variable;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // An added variable replaces the inherited one of the same name: with LANG=C inherited and
    // LANG=ru given, only LANG=ru is passed.
    for (const auto& added : environment) replaced = replaced || added.first == name;
    if (!replaced) variables.push_back(entry);
  }
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  // These pointers refer to the strings' own storage, so `variables` must be complete before they
  // are taken and must live until the spawn returns.
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = arguments;
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 do not carry close-on-exec, so descriptors 0 and 1 survive the exec
  // while the originals close.
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  // posix_spawn does not search PATH, so the first argument must be a path to the program.
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + arguments.front());
  close(input[0]);
  // While the parent held this write end, ReadLine could not see the child's output end.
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
    // The buffer is looked at before the clock, so a line already received is returned even with a
    // zero deadline or after the output closed.
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    const double left = until - MonotonicSeconds();
    if (left <= 0 || from_child_ < 0) return std::nullopt;
    pollfd wait{from_child_, POLLIN, 0};
    // Adding 1 keeps a remainder below a millisecond from becoming a zero timeout and a busy loop.
    // A timeout or an interrupted poll goes back to check the time.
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
  // Only the first call waits; later ones, the destructor's included, return the stored status.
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
  // A child that died of a signal also gives -1.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return status_;
}

}  // namespace kovit::bench
