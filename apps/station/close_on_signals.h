#pragma once

#include <QWidget>

namespace kovit::station {

// Closes `window` when the system asks the program to end (SIGTERM, SIGHUP, SIGINT: a
// shut-down, a closed terminal, Ctrl-C; on Windows the end of the session, log-off or
// shut-down), as if the operator had closed it: a run going on stops with its relays off and
// its record kept.
void CloseOnTerminationSignals(QWidget& window);

}  // namespace kovit::station
