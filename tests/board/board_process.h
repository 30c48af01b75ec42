#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

// kovit-line-board started as an operator starts it, on a free port of the loopback, and the
// port it says it serves on.
namespace kovit::testing {

class BoardProcess {
 public:
  // `program` and its arguments; --listen 127.0.0.1:0 is added unless `arguments` name one.
  BoardProcess(const QString& program, QStringList arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    if (!arguments.contains("--listen") && !arguments.contains("--settings")) {
      arguments << "--listen"
                << "127.0.0.1:0";
    }
    process_.setProgram(program);
    process_.setArguments(arguments);
    process_.setProcessEnvironment(environment);
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.start();
    if (!process_.waitForStarted(10000)) return;
    // "kovit-line-board: serving http://127.0.0.1:PORT/"
    while (process_.state() == QProcess::Running && port_ == 0) {
      if (!process_.canReadLine() && !process_.waitForReadyRead(20000)) break;
      const QString line = QString::fromUtf8(process_.readLine());
      const qsizetype at = line.lastIndexOf(':');
      if (line.contains("serving http://") && at > 0) port_ = line.mid(at + 1).chopped(2).toInt();
    }
  }
  ~BoardProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  int Port() const { return port_; }
  // What it said on its error output so far.
  std::string Said() {
    said_ += process_.readAllStandardError().toStdString();
    return said_;
  }
  bool Running() const { return process_.state() == QProcess::Running; }

 private:
  QProcess process_;
  int port_ = 0;
  std::string said_;
};

}  // namespace kovit::testing
