#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <array>
#include <chrono>
#include <optional>

#include "page/fitted_text.h"
#include "record/matrix.h"
#include "record/run_result.h"

namespace kovit::page {

// The one look of a run's results, drawn alike in the station's window and on the page.

// The banner's colour of each outcome.
QColor OutcomeColour(record::Outcome outcome);

// The colours of the window's words that warn, on its own background: a scan refused, a
// unit tested before; and the ground of a warning in white, as an adapter too slow.
QColor RefusedColour();
QColor RetestColour();
QColor WarningColour();
// The ground of a held jig's notice: the line stopped, darker than a FAIL's banner.
QColor HoldColour();

// The report's charts (page/svg_chart.h): the bars, a line over them (a cumulative share, a
// series of points), the centre line, a limit (the failing red), the grid and the words.
QColor ChartBarColour();
QColor ChartLineColour();
QColor ChartCentreColour();
QColor ChartLimitColour();
QColor ChartGridColour();
QColor ChartInkColour();

// The relay -> input matrix filling `area` (relays down, inputs across, numbered): a dark
// cell where an input read 1, a light one where it read 0, filled red where it read otherwise
// than expected, and blank while a relay's step has not come yet. Text in the painter's
// font and `ink`; every text drawn is told to `observe`, as are those below.
void DrawMatrix(QPainter& p, const QRectF& area, const record::RelayInputMatrix& cells,
                const std::array<bool, protocol::kChannels>& known, const QColor& ink,
                const TextObserver& observe = {});

// The matrix's legend in `area`, one swatch and word for each of its cells' colours (read 1,
// read 0, not as expected), on as many lines as the words need. Returns the height it took.
double DrawMatrixLegend(QPainter& p, const QRectF& area, const std::array<QString, 3>& words,
                        const QColor& ink, const TextObserver& observe = {});

// Each input's slowest settle time against the limit (a dashed line) in `area`: a solid bar
// to the earliest bound, red past the limit, amber past the marginal share, and a pale one on
// to the latest; the bounds in a column past the bars with `unit` after them, in the locale's
// numbers.
void DrawSettleBars(QPainter& p, const QRectF& area, const record::SettleBounds& slowest,
                    const record::Limits& limits, const QString& unit, const QColor& ink,
                    const TextObserver& observe = {});

}  // namespace kovit::page
