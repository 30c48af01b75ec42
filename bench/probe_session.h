#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <vector>

class QTimer;

namespace kovit::bench {

// The measuring side inside a polling window. It stamps each firing of the watched timer
// before the timer's own slots run (so a stamp never includes the tick's work), counts the
// calls into the C library and the widgets painted, and answers the benchmark's commands
// on its standard input:
//   mark     start a stretch: forget the stamps, zero the counts; answers "ok"
//   report   end it; answers one line of name=value figures: the ticks, the calls, the
//            paints, CPU and wall time, the timer's lateness (|period - interval|), peak
//            memory
//   count N  under callgrind: zero its counts as the next tick is due and dump them as the
//            N-th after it is, so that a dump holds N whole ticks; answers "counted"
// With KOVIT_BENCH_PAINTS set, it also names each widget that paints, on standard error.
// End of input ends the probe.
class ProbeSession : public QObject {
 public:
  ProbeSession(QTimer& timer, int interval_ms);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnTick();
  void OnCommand();
  void Mark();
  void Report();

  QTimer* timer_;
  const int interval_ms_;
  QSocketNotifier commands_;
  std::vector<double> stamps_;
  double cpu_at_mark_ = 0;
  double wall_at_mark_ = 0;
  bool measuring_ = false;
  int paints_ = 0;
  int ticks_to_count_ = 0;  // asked for by "count"
  int ticks_counted_ = -1;  // -1: not counting
  const bool name_paints_;  // KOVIT_BENCH_PAINTS
};

// Prints the probe's first line, "ready", once its window is on screen and polling.
void AnnounceReady();

}  // namespace kovit::bench
