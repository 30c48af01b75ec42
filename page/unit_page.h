#pragma once

#include <QByteArray>
#include <QPaintDevice>

#include "record/expected.h"
#include "record/run_record.h"

namespace kovit::page {

// One unit's page, A4: a header (product, both serial numbers, station, operator, date and
// time with the zone, program version, duration), the outcome banner with the first failing
// step, the table of steps, the relay -> input matrix, the settle time of each input as a
// bar chart, and a footer with the record's id and "end of report".
// Draws on any paint device the size of an A4 page (a PDF, a printer, a picture); false when
// the device would not be drawn on (a printer that is not there).
bool DrawUnitPage(const production::RunRecord& record, QPaintDevice& page);

// The page as a PDF, whole in memory, for a caller to write where it belongs.
Expected<QByteArray> UnitPagePdf(const production::RunRecord& record);

}  // namespace kovit::page
