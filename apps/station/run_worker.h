#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "finish/finish_run.h"
#include "record/run_record.h"
#include "serial/serial_device.h"

namespace kovit::station {

// One unit's run on the jig and the keeping of its records, on a thread of its own: the
// run waits on the lines, the keeping on files, the store and the printer, and the window
// stays live meanwhile. It says each step, the adapter's latency, that the run is over and
// its records are being kept, and the end, always on the window's thread.
//
// The worker deletes itself once its thread has ended and said so, and until then may
// outlive whoever started it: a window that closes before the records are kept lets it
// finish on its own.
class RunWorker : public QObject {
  Q_OBJECT

 public:
  using Finish =
      std::function<finish::Finished(const record::RunRecord&, const finish::FinishPlan&)>;

  // Starts the run at once. `finish` keeps its records (FinishRun, unless a test holds it).
  static RunWorker* Start(serial::SerialDevice& device, const record::RunRecord& record,
                          const finish::FinishPlan& plan, Finish finish = finish::FinishRun);

  // Ends the run at its next step, with the relays off; its records are still kept.
  void Stop() { stop_ = true; }
  // Waits at most `bound` for the run on the jig to end (not the keeping of its records):
  // whether it did. The lines are free once it has.
  bool WaitForTheJig(std::chrono::milliseconds bound);
  // Workers whose thread has not ended yet, in the whole program.
  static int Unfinished() { return unfinished_; }

 signals:
  void StepDone(const record::StepResult& step, int total);
  void LatencyMeasured(const record::ReplyLatency& latency);
  // The run is over; its records are being kept.
  void Keeping();
  void Finished(const record::RunRecord& record, const finish::Finished& finished);

 private:
  RunWorker() = default;
  ~RunWorker() override;
  void Run(serial::SerialDevice& device, record::RunRecord record, finish::FinishPlan plan,
           Finish finish);

  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex jig_;
  std::condition_variable jig_free_;
  bool jig_done_ = false;
  static std::atomic<int> unfinished_;
};

}  // namespace kovit::station
