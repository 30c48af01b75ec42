#pragma once

#include <QString>

#include "record/run_result.h"

namespace kovit::station {

// Why the station could not test, in the operator's language: the run's record keeps its
// error in English, its shapes fixed by the run; the system's own message in it stays as
// the system gave it, and a text of another shape is shown as it is.
QString RunErrorInWords(const record::RunError& error);

}  // namespace kovit::station
