#include "forward/background_forwarder.h"

#include "store/results_store.h"

namespace kovit::forward {

BackgroundForwarder::BackgroundForwarder(Backoff backoff) : backoff_(backoff) {
  qRegisterMetaType<QueueSeen>();
  retry_ = new QTimer(this);
  retry_->setSingleShot(true);
  connect(retry_, &QTimer::timeout, this, &BackgroundForwarder::PassNow);
}

void BackgroundForwarder::Use(const QString& local, const QString& line) {
  local_ = local;
  line_ = line;
  retry_->stop();
  backoff_.Reset();
  PassNow();
}

void BackgroundForwarder::Drain() {
  // Runs come at an operator's pace: each is a try of its own, and the back-off goes on
  // growing after it if the server is still away.
  retry_->stop();
  PassNow();
}

void BackgroundForwarder::PassNow() {
  if (stop_ || local_.isEmpty()) return;
  if (line_.isEmpty()) {
    // Nothing is forwarded, but what is queued from before is still shown.
    auto here = store::ResultsStore::Open(local_, store::ResultsStore::Mode::kExisting);
    QueueSeen seen;
    if (here) {
      const auto state = (*here)->Outbox();
      if (state) seen.state = *state;
    }
    emit Seen(seen);
    return;
  }
  PassLimits limits;
  limits.stop = &stop_;
  Report(ForwardPass(local_, line_, limits));
}

void BackgroundForwarder::Report(const PassResult& pass) {
  QueueSeen seen;
  seen.why = pass.why;
  auto here = store::ResultsStore::Open(local_, store::ResultsStore::Mode::kExisting);
  const auto state = here ? (*here)->Outbox() : Expected<store::OutboxState>(here.error());
  if (state) {
    seen.state = *state;
  } else {
    seen.read = false;
    seen.why = "the station's own store failed: " + state.error().text;
  }
  emit Seen(seen);
  if (stop_) return;
  if (pass.BackOff() || pass.ended == Ended::kLocal) {
    retry_->start(backoff_.Next());
  } else {
    backoff_.Reset();
    // Cut short by nothing but its time: go on at once, through the event loop so that a
    // new address or a stop is seen between passes.
    if (pass.ended == Ended::kOutOfTime) retry_->start(0);
  }
}

}  // namespace kovit::forward
