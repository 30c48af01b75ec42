#pragma once

namespace kovit::finish {

// Keeps Qt's own debug output and warnings (a driver's notices, a missing runtime folder)
// from an operator's console: they mean nothing at a station, and this program says every
// failure that matters itself. Qt's critical and fatal messages still show.
// KOVIT_QT_MESSAGES=1 shows them all again, for whoever looks into a fault.
void KeepQtMessagesFromOperators();

}  // namespace kovit::finish
