#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QTimer;

namespace kovit::bench {

// The measuring side inside a window probe. It stamps each firing of the watched timer
// before the timer's own slots run (so a stamp never includes the tick's work), counts
// the tester's calls into the C library, and answers the benchmark's commands on its
// standard input:
//   mark    start a measurement: forget the stamps, zero the counts; answers "ok"
//   report  end it; answers one line of name=value figures (see Report), and on standard
//           error which widgets painted, when KOVIT_BENCH_PAINTS is set
// End of input ends the probe.
class ProbeSession : public QObject {
 public:
  ProbeSession(QTimer& timer, int interval_ms);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnCommand();
  void Report();

  QTimer* timer_;
  int interval_ms_;
  QSocketNotifier commands_;
  std::vector<double> stamps_;
  std::map<std::string, int> paints_;  // by widget name
  bool measuring_ = false;
  double cpu_at_mark_ = 0;
  double wall_at_mark_ = 0;
};

// Prints the probe's first line, once its window is on screen and polling.
void AnnounceReady();

}  // namespace kovit::bench
