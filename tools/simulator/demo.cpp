/*
 * Builds the simulator before the tester, whose port list needs the simulator's two paths, then
 * shows both windows and moves them side by side.
 */
#include "tools/simulator/demo.h"

#include <QScreen>
#include <algorithm>

namespace kovit::simulator {

Demo::Demo()
    : ports_({simulator_.AlarmPath(), simulator_.RelayPath()}),
      tester_(device_, ports_),
      modules_(simulator_) {
  modules_.setAttribute(Qt::WA_QuitOnClose, false);
}

void Demo::Show() {
  tester_.show();
  modules_.show();
  if (const QScreen* screen = tester_.screen()) {
    const QRect free = screen->availableGeometry();
    const int width = tester_.frameGeometry().width() + 8 + modules_.frameGeometry().width();
    // A pair wider than the screen starts at its left edge: 1000 free and 1200 wide gives max(0,
    // -100).
    const int left = free.left() + std::max(0, (free.width() - width) / 2);
    const int top =
        free.top() + std::max(0, (free.height() - tester_.frameGeometry().height()) / 2);
    tester_.move(left, top);
    modules_.move(left + tester_.frameGeometry().width() + 8, top);
  }
}

}  // namespace kovit::simulator
