/*
 * Runs a station's tests one after another as child processes, driven by the event loop. Start and
 * the single-shot timer both lead to StartRun, which appends a Run and launches one process; that
 * process's signals fill in the same last entry, and Finished arms the timer again. At most one
 * process lives at a time, so runs_.back() is the run in flight in both handlers. StopStarting
 * clears the flag that ends this chain.
 */
#include "testkit/line_station.h"

#include <QDir>
#include <QProcessEnvironment>

namespace kovit::testing {

LineStation::LineStation(Plan plan) : plan_(std::move(plan)) {
  QDir().mkpath(plan_.folder);
  simulator_.PlaceOnJig({});
  pace_.setSingleShot(true);
  connect(&pace_, &QTimer::timeout, this, &LineStation::StartRun);
}

LineStation::~LineStation() {
  starting_ = false;
  pace_.stop();
  if (process_ && process_->state() != QProcess::NotRunning) {
    // Disconnected first: waitForFinished can deliver finished, and Finished would release
    // process_ while this destructor still uses it.
    process_->disconnect(this);
    process_->kill();
    process_->waitForFinished(5000);
  }
}

QString LineStation::Store() const {
  return plan_.folder + "/store.sqlite";
}

void LineStation::Start() {
  starting_ = true;
  clock_.start();
  StartRun();
}

void LineStation::StopStarting() {
  starting_ = false;
  pace_.stop();
}

bool LineStation::Busy() const {
  return process_ && process_->state() != QProcess::NotRunning;
}

QByteArray LineStation::ErrSoFar() const {
  if (!Busy()) return {};
  // peek works on the current read channel and leaves the bytes in place, so Finished still reads
  // the whole error output.
  process_->setReadChannel(QProcess::StandardError);
  const QByteArray said = process_->peek(process_->bytesAvailable());
  process_->setReadChannel(QProcess::StandardOutput);
  return said;
}

bool LineStation::KillRunInFlight() {
  if (!Busy()) return false;
  process_->kill();
  return true;
}

void LineStation::StartRun() {
  if (!starting_ || Busy()) return;
  Run run;
  run.started_ms = clock_.elapsed();
  QStringList arguments;
  if (!tasks_.empty()) {
    run.task = tasks_.front();
    tasks_.erase(tasks_.begin());
    arguments = run.task + QStringList{"--store", Store()} + plan_.extra;
  } else {
    // Numbered by the entries so far, tasks included: on a station S1 with two entries, the next
    // serial is S1-A0003.
    run.alarm_serial = QString("%1-A%2").arg(plan_.name).arg(runs_.size() + 1, 4, 10, QChar('0'));
    arguments = QStringList{
        "--alarm-port", QString::fromStdString(simulator_.AlarmPath()), "--relay-port",
        QString::fromStdString(simulator_.RelayPath()), "--alarm-serial", run.alarm_serial,
        "--relay-serial", plan_.name + "-KG", "--known-good", "relay", "--station", plan_.name,
        "--jig", Jig(), "--patterns", "quick", "--out", plan_.folder, "--store", Store(),
        // Wide limits: ten stations share a busy machine.
        "--settle-limit", "200", "--step-limit", "600"};
    arguments += plan_.extra;
    // Stays in force for later runs until SetNextExtra replaces it; a task does not get it.
    arguments += next_extra_;
  }
  runs_.push_back(run);
  process_ = std::make_unique<QProcess>();
  process_->setProgram(plan_.program);
  process_->setArguments(arguments);
  process_->setStandardInputFile(QProcess::nullDevice());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  process_->setProcessEnvironment(environment);
  connect(process_.get(), &QProcess::readyReadStandardOutput, this, &LineStation::SaidSomething);
  connect(process_.get(), &QProcess::finished, this, &LineStation::Finished);
  process_->start();
}

void LineStation::SaidSomething() {
  // Its verdict, flushed at once: what follows is the forwarding the operator waits out.
  Run& run = runs_.back();
  if (run.verdict_ms < 0) run.verdict_ms = clock_.elapsed();
  process_->readAllStandardOutput();
}

void LineStation::Finished(int exit_code, QProcess::ExitStatus status) {
  Run& run = runs_.back();
  run.exit_status = status == QProcess::NormalExit ? exit_code : -1;
  run.err = process_->readAllStandardError();
  run.ended_ms = clock_.elapsed();
  // This slot runs inside the process's own signal, so deletion waits for the event loop. process_
  // is null from here, which lets StartRun go ahead.
  process_.release()->deleteLater();
  if (!starting_) return;
  // Periods run from start to start: with 1000 ms, a run from 5000 to 5700 leaves 300 ms to wait;
  // one ending at 6400 gives -400, so the next starts at once.
  const qint64 next = run.started_ms + plan_.period_ms - clock_.elapsed();
  pace_.start(int(std::max<qint64>(0, next)));
}

}  // namespace kovit::testing
