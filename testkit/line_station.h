#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <vector>

#include "tools/simulator/module_simulator.h"

namespace kovit::testing {

// One station of a line as its command line runs: a jig simulator with a known-good relay
// module on it, and kovit-production-test started on it about once a period, each run a new
// alarm module, kept in the station's own folder and store; between two runs, whatever else
// its engineer does there (a mark, a release). Driven by the caller's event loop: no thread
// of its own, so a test may kill the run in flight whenever it likes.
class LineStation : public QObject {
  Q_OBJECT

 public:
  struct Plan {
    QString program;    // kovit-production-test
    QString name;       // the station's name, and its serials' prefix
    QString folder;     // its records and its store (store.sqlite) go here
    QStringList extra;  // more options for every run (--line-store …)
    int period_ms = 1000;
  };
  struct Run {
    QString alarm_serial;  // empty for a task (see DoNext)
    QStringList task;      // a task's own options; empty for a run
    int exit_status = -1;  // -1: it did not exit by itself (killed)
    QByteArray err;
    qint64 started_ms = 0;   // since the station started
    qint64 verdict_ms = -1;  // when it first said something on its standard output; -1: never
    qint64 ended_ms = 0;
  };

  explicit LineStation(Plan plan);
  ~LineStation() override;

  void Start();
  // No run starts after this; the one in flight goes on to its end.
  void StopStarting();
  bool Busy() const;
  // The run in flight killed as a power cut would (SIGKILL); true when there was one.
  bool KillRunInFlight();
  // Options for the next runs only (a lot the line's server will refuse, say).
  void SetNextExtra(const QStringList& extra) { next_extra_ = extra; }
  // The jig the next runs are tested on (one that fails, or one mended).
  void PlaceOnJig(const simulator::JigSettings& jig) { simulator_.PlaceOnJig(jig); }
  // Instead of the next run, the program with these options, the station's store and extra
  // options (its --line-store) added: a mark, a release.
  void DoNext(const QStringList& task) { tasks_.push_back(task); }
  // The jig's name, as its runs give it.
  QString Jig() const { return plan_.name + "-jig"; }

  // What the run in flight has said on its error output so far, left for its end to read.
  QByteArray ErrSoFar() const;
  // Milliseconds since the station started.
  qint64 Elapsed() const { return clock_.elapsed(); }
  QString Store() const;
  // The runs and tasks started, in their order.
  const std::vector<Run>& Runs() const { return runs_; }
  const Plan& plan() const { return plan_; }

 private:
  void StartRun();
  void Finished(int exit_code, QProcess::ExitStatus status);
  void SaidSomething();

  Plan plan_;
  QStringList next_extra_;
  std::vector<QStringList> tasks_;
  simulator::ModuleSimulator simulator_;
  std::unique_ptr<QProcess> process_;
  QTimer pace_;
  QElapsedTimer clock_;
  std::vector<Run> runs_;
  bool starting_ = false;
};

}  // namespace kovit::testing
