#pragma once

#include <QByteArray>
#include <QPaintDevice>
#include <QString>

#include "page/fitted_text.h"
#include "record/expected.h"
#include "record/run_record.h"

namespace kovit::page {

// One unit's page, A4, in the operator's language and numbers: a header (the record's company
// and part number, the product, both serial numbers with revisions, lot, station, operator,
// jig, date and time in the station's zone, program version and commit, duration, reply
// latency), the outcome banner with the first failing step or why the station could not
// test, the faults and marginal inputs in words, the table of steps with the inputs read as
// bits, the relay -> input matrix with its legend, the settle times' bounds of each input as
// a bar chart, a line for the inspector's signature, and a footer with the record's id and
// "end of report".
// Every text fits its own box, wrapped or ending in "…", whatever the names' lengths; each is
// told to `observe` in the page's units (points on A4, 595 x 842).
// Draws on any paint device the size of an A4 page (a PDF, a printer, a picture); false when
// the device would not be drawn on (a printer that is not there).
bool DrawUnitPage(const record::RunRecord& record, QPaintDevice& page,
                  const TextObserver& observe = {});

// The page as a PDF, whole in memory, for a caller to write where it belongs.
Expected<QByteArray> UnitPagePdf(const record::RunRecord& record);

}  // namespace kovit::page
