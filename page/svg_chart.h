#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kovit::page {

// The report's charts as SVG text, for a page any browser opens with nothing else beside it.
// Each is one <svg id="..."> drawn in a viewBox of kChartWidth × kChartHeight (40 higher for
// a chart whose labels are turned aslant) that the page scales to its width, in the colours
// of page/drawings.h and the numbers of the default QLocale. Every text is elided to the room it
// has, and carries that room as data-fit="width" so that a browser can check it with its own fonts.
inline constexpr double kChartWidth = 720;
inline constexpr double kChartHeight = 380;

// What a chart says, in the reader's language.
struct ChartWords {
  QString title;
  QString x_axis;
  QString y_axis;
  QString empty;  // said instead of a chart with nothing to draw
};

struct ChartBar {
  ChartBar(QString label, double value, QString group = {})
      : label(std::move(label)), value(value), group(std::move(group)) {}

  QString label;
  double value = 0;
  QString group;  // drawn beneath the label when given: the jig or the lot the bar is of
};

// How a value is written on the axis: "12", "85 %".
using ValueText = std::function<QString(double)>;
ValueText Plain();
ValueText PercentOfOne();  // 0.85 as "85 %"

// Bars in the order given, from 0 to `top` (the largest bar when none).
QString BarChartSvg(const QString& id, const ChartWords& words, const std::vector<ChartBar>& bars,
                    const ValueText& value_text, std::optional<double> top = std::nullopt);

// The bars sorted by value, largest first (ties keep their order), and the cumulative share
// of the whole over them as a line against a second axis of 0 to 100 %. Past `most` bars the
// rest are summed into one named `rest`.
QString ParetoSvg(const QString& id, const ChartWords& words, std::vector<ChartBar> bars,
                  const QString& rest, int most = 15);

// A series of values in their order, as points joined by a line, with its centre line and,
// when given, its lower and upper limits (dashed); a point past a limit is drawn in the
// limit's colour. The points are numbered along the axis from `first_number`, as the
// series' table numbers them.
QString PointsWithLimitsSvg(const QString& id, const ChartWords& words,
                            const std::vector<double>& values, double centre,
                            std::optional<double> lower, std::optional<double> upper,
                            int first_number = 1);

// How `samples` spread, in `bins` equal bins over their range and the limits' (the square
// root of their count when 0), and each of `limits` as an upright line.
QString HistogramSvg(const QString& id, const ChartWords& words, const std::vector<double>& samples,
                     const std::vector<double>& limits, int bins = 0);

}  // namespace kovit::page
