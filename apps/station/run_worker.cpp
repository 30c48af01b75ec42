#include "apps/station/run_worker.h"

#include <exception>

#include "production/loopback_run.h"

namespace kovit::station {

std::atomic<int> RunWorker::unfinished_{0};

RunWorker* RunWorker::Start(serial::SerialDevice& device, const record::RunRecord& record,
                            const finish::FinishPlan& plan, Finish finish) {
  auto* worker = new RunWorker;
  ++unfinished_;
  worker->thread_ =
      std::thread(&RunWorker::Run, worker, std::ref(device), record, plan, std::move(finish));
  return worker;
}

RunWorker::~RunWorker() {
  // Only ever deleted once its thread said it ended: the join does not wait.
  if (thread_.joinable()) thread_.join();
}

bool RunWorker::WaitForTheJig(std::chrono::milliseconds bound) {
  std::unique_lock lock(jig_);
  return jig_free_.wait_for(lock, bound, [this] { return jig_done_; });
}

void RunWorker::Run(serial::SerialDevice& device, record::RunRecord record, finish::FinishPlan plan,
                    Finish finish) {
  // Every word to the window goes through its event loop: emitted there, where the window
  // lives, and only while this worker is there to emit it (it is deleted after the last).
  record.result = production::RunLoopback(
      device, record.setup, stop_,
      [this](const record::StepResult& step, int total) {
        QMetaObject::invokeMethod(
            this, [this, step, total] { emit StepDone(step, total); }, Qt::QueuedConnection);
      },
      [this](const record::ReplyLatency& latency) {
        QMetaObject::invokeMethod(
            this, [this, latency] { emit LatencyMeasured(latency); }, Qt::QueuedConnection);
      });
  {
    std::lock_guard lock(jig_);
    jig_done_ = true;
  }
  jig_free_.notify_all();
  QMetaObject::invokeMethod(
      this, [this] { emit Keeping(); }, Qt::QueuedConnection);
  finish::Finished finished;
  try {
    finished = finish(record, plan);
  } catch (const std::exception& e) {
    // Nothing may end this thread but its end: the run is said as not kept.
    finished.failure = Error{QString::fromLocal8Bit(e.what())};
  }
  --unfinished_;
  QMetaObject::invokeMethod(
      this,
      [this, record, finished] {
        emit Finished(record, finished);
        deleteLater();
      },
      Qt::QueuedConnection);
}

}  // namespace kovit::station
