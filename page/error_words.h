#pragma once

#include <QString>

#include "record/run_result.h"

namespace kovit::page {

// Why the station could not test, in the operator's language, for the window and the page
// alike: the record keeps the run's error in English, in shapes the run fixes; the system's
// own message in it stays as the system gave it, and a text of another shape is shown as
// it is.
QString RunErrorInWords(const record::RunError& error);

}  // namespace kovit::page
