#pragma once

#include <QWidget>

namespace kovit::station {

// Closes `window` when the system asks the program to end (SIGTERM, SIGHUP, SIGINT: a
// shut-down, a closed terminal, Ctrl-C), as if the operator had closed it: a run going on
// stops with its relays off and its record kept. Windows' own ways of ending a program are
// not signals; there the window's close is all there is.
void CloseOnTerminationSignals(QWidget& window);

}  // namespace kovit::station
