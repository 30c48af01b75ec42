#pragma once

#include <QObject>
#include <QSocketNotifier>

#include "bench/measured_stretch.h"

class QTimer;

namespace kovit::bench {

// The measuring side inside a window probe. It stamps each firing of the watched timer
// before the timer's own slots run (so a stamp never includes the tick's work), counts
// the tester's calls into the C library, and answers the benchmark's commands on its
// standard input:
//   mark    start a measurement: forget the stamps, zero the counts; answers "ok"
//   report  end it; answers one line of name=value figures (MeasuredStretch::Report)
// With KOVIT_BENCH_PAINTS set, it also names each widget that paints, on standard error.
// End of input ends the probe.
class ProbeSession : public QObject {
 public:
  ProbeSession(QTimer& timer, int interval_ms);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnCommand();
  void Report();

  QTimer* timer_;
  MeasuredStretch stretch_;
  QSocketNotifier commands_;
  bool measuring_ = false;
  int paints_ = 0;
  const bool name_paints_;  // KOVIT_BENCH_PAINTS
};

// Prints the probe's first line, once its window is on screen and polling.
void AnnounceReady();

}  // namespace kovit::bench
