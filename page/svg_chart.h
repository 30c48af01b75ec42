#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kovit::page {

// The report's charts as markup, for a page any browser opens with nothing else beside it.
// Each is one <svg id="..." class="chart"> drawn kChartWidth wide and kChartHeight high (40
// higher for a chart whose labels are turned aslant) in CSS pixels, never scaled down: its type
// stays the 12 px it was drawn in on any screen, and a screen narrower than the chart scrolls
// it in its <div class="plot">. Beneath it, where the chart has one, its legend as HTML, which
// wraps to any width: what its bars' numbers name, what its lines and marks are. In the colours
// of page/drawings.h and the numbers of the default QLocale. Every text in the SVG is elided to
// the room it has, and carries that room as data-fit="width" so that a browser can check it with
// its own fonts.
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
  QString group;  // named beside the label when given: the jig or the lot the bar is of
};

// How a value is written on the axis: "12", "85 %".
using ValueText = std::function<QString(double)>;
ValueText Plain();
ValueText PercentOfOne();  // 0.85 as "85 %"

// How bars are named beneath them.
enum class BarNames {
  // Each bar by what it counts (a fault, a station): beneath it, turned aslant, where every
  // name fits whole; otherwise each bar numbered, the names whole in the legend beneath.
  kWhole,
  // Bars in their order along an axis (days): as many names as have room beneath them, the
  // bars between unnamed, as a time axis reads.
  kAlongAnAxis,
};

// Bars in the order given, from 0 to `top` (the largest bar when none).
QString BarChartSvg(const QString& id, const ChartWords& words, const std::vector<ChartBar>& bars,
                    const ValueText& value_text, std::optional<double> top = std::nullopt,
                    BarNames names = BarNames::kWhole);

// The bars sorted by value, largest first (ties keep their order), and the cumulative share
// of the whole over them as a line against a second axis of 0 to 100 %. Past `most` bars the
// rest are summed into one named `rest`. Named as BarNames::kWhole.
QString ParetoSvg(const QString& id, const ChartWords& words, std::vector<ChartBar> bars,
                  const QString& rest, int most = 15);

// A control chart's lines, and what its legend calls each, in the reader's language.
struct ControlLines {
  double centre = 0;
  std::optional<double> lower;  // the control limits, dashed
  std::optional<double> upper;
  std::optional<double> settle_limit;  // solid, in the failing red
  QString centre_words;
  QString limits_words;
  QString settle_limit_words;
};

// A point ringed where a rule was broken, `tag` (the rule's number) above it; the legend says
// each tag once, in `words`.
struct PointMark {
  std::size_t point = 0;  // its index in the values
  QString tag;
  QString words;
};

// A series of times in their order, as points joined by a line, with its centre line, its
// control limits and the settle limit; a point past a control limit is drawn in the limit's
// colour. The value axis runs from 0 (times are never negative; from below it only for a value
// that is) to past the highest line and point; a line below the axis is not drawn. The points
// are numbered along the axis from `first_number`, as the series' table numbers them, and so
// are their marks (data-point).
QString PointsWithLimitsSvg(const QString& id, const ChartWords& words,
                            const std::vector<double>& values, const ControlLines& lines,
                            const std::vector<PointMark>& marks = {}, int first_number = 1);

// How `samples` (times) spread, in equal bins of a round width from 0 to past the largest
// sample and limit, about as many across the samples' own range as the square root of their
// count; the axis at round steps; and each of `limits` as an upright dashed line that the
// legend calls `limits_words` when given.
QString HistogramSvg(const QString& id, const ChartWords& words, const std::vector<double>& samples,
                     const std::vector<double>& limits, const QString& limits_words = {});

}  // namespace kovit::page
