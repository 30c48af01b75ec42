#pragma once

#include <QByteArray>

#include "board/routes.h"
#include "record/expected.h"
#include "store/results_store.h"

namespace kovit::board {

// One of the command line's reports as the page it writes (--format html), made by the report
// library from the same store, with the board's links and the choice of its period on top.
Expected<QByteArray> ReportPage(store::ResultsStore& store, const ReportRoute& route);

}  // namespace kovit::board
