/*
 * Runs a probe as a child process and talks to it in lines over its standard input and output,
 * each wait bounded by a deadline. Finish asks for an orderly end, and the destructor stops
 * whatever still runs.
 */
#include "bench/probe_process.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>

namespace kovit::bench {

namespace {

std::optional<std::string> NextLine(QProcess& process, int deadline_ms) {
  const QDeadlineTimer deadline(deadline_ms);
  // New data may hold only part of a line, so the wait repeats with the time that remains.
  while (!process.canReadLine()) {
    if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime()))) {
      return std::nullopt;
    }
  }
  return process.readLine().trimmed().toStdString();
}

// Asks politely first and kills after five seconds.
void Stop(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished();
  }
}

}  // namespace

QProcessEnvironment ProbeEnvironment(const Setup& setup, bool offscreen) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_RUNTIME_DIR", setup.runtime_directory);
  environment.insert("QT_QPA_PLATFORM", offscreen ? "offscreen" : "xcb");
  // Offscreen, an inherited DISPLAY is left as it is.
  if (!offscreen) environment.insert("DISPLAY", setup.display);
  return environment;
}

ProbeProcess::ProbeProcess(const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment, bool keep_errors) {
  process_.setProcessEnvironment(environment);
  if (keep_errors) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  } else {
    process_.setStandardErrorFile(QProcess::nullDevice());
  }
  process_.start(program, arguments);
  process_.waitForStarted();
}

ProbeProcess::~ProbeProcess() {
  Stop(process_);
}

void ProbeProcess::Send(const char* line) {
  process_.write(QByteArray(line) + '\n');
  process_.waitForBytesWritten(5000);
}

std::optional<std::string> ProbeProcess::ReadLine(int deadline_ms) {
  return NextLine(process_, deadline_ms);
}

int ProbeProcess::Finish() {
  // The end of its input is the probe's cue to quit.
  process_.closeWriteChannel();
  if (!process_.waitForFinished(5000)) {
    Stop(process_);
    return -1;
  }
  // A crash has no meaningful exit code, so it gives -1, as a timeout does.
  return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

}  // namespace kovit::bench
