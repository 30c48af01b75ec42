#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace kovit::bench {

// What the measurements share: this program (the probes are it, started again), the X
// display the windows go to, and how long each measurement lasts.
struct Setup {
  QString self;
  QString display;            // ":90"
  QString runtime_directory;  // the probes' XDG_RUNTIME_DIR, the benchmark's own
  qint64 display_server = -1;
  double seconds = 5;             // a polling stretch, per round
  int latency_samples_fast = 60;  // at 10 ms, each round
  int latency_samples_slow = 8;   // at 500 ms, each round
  int ticks_counted = 300;        // under callgrind, per round
  QString counts_folder;          // callgrind's counts kept here; empty: thrown away
};

// The environment of a window probe: on the display, or offscreen, with the setup's
// runtime folder.
QProcessEnvironment ProbeEnvironment(const Setup& setup, bool offscreen = false);

// A probe or server the benchmark talks to by lines: commands on its standard input,
// answers on its standard output; its standard error is the benchmark's own, or dropped.
class ProbeProcess {
 public:
  ProbeProcess(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment, bool keep_errors = true);
  ~ProbeProcess();
  ProbeProcess(const ProbeProcess&) = delete;
  ProbeProcess& operator=(const ProbeProcess&) = delete;

  qint64 Pid() const { return process_.processId(); }
  void Send(const char* line);
  // The next line, without its end; nothing when the process ended or the deadline passed.
  std::optional<std::string> ReadLine(int deadline_ms);
  // Closes the process's input, waits for it to end (killing it after five seconds) and
  // returns its exit status, or -1 when it had to be killed.
  int Finish();

 private:
  QProcess process_;
};

}  // namespace kovit::bench
