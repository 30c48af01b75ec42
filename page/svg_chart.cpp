#include "page/svg_chart.h"

#include <QLocale>
#include <QPointF>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "page/drawings.h"
#include "page/markup.h"
#include "page/text_width.h"

namespace kovit::page {

namespace {

constexpr double kFont = 12;
constexpr double kTitleFont = 15;
// The plot's box inside the chart: room on the left for the values, on the right for a
// second axis, below for the axis's labels and its name.
constexpr double kLeft = 64;
constexpr double kRight = kChartWidth - 64;
constexpr double kTop = 44;
constexpr double kLabelRoom = 160;  // along a label turned aslant
constexpr double kLabelSlant = 40;  // degrees

// How high a chart is and where its plot ends. Labels turned aslant (bars' names, two lines
// where a bar names its group) take more room below the plot, and a taller chart, than level
// ones (numbers).
struct Layout {
  double height;
  double bottom;
};
constexpr Layout kLevelLabels{kChartHeight, kChartHeight - 56};
constexpr Layout kSlantedLabels{kChartHeight + 40, kChartHeight - 128};

// QString::number ignores the locale and writes a point, which SVG coordinates need; a decimal
// comma would split one number into two.
QString N(double value) {
  return QString::number(value, 'f', 1);
}

// A text's width in the chart at `size`, erring wide.
double EstimatedWidth(const QString& text, double size) {
  return page::EstimatedWidth(text) * size;
}

// Shortens from the end, measuring with the ellipsis included. "Voltage" at size 12 is 51.8 wide;
// in a room of 40 it becomes "Volt…" at 37.4. When not even one letter fits beside the ellipsis
// the result is empty, not a lone ellipsis.
QString Fitted(const QString& text, double room, double size) {
  if (EstimatedWidth(text, size) <= room) return text;
  QString cut = text;
  while (!cut.isEmpty() && EstimatedWidth(cut + QChar(0x2026), size) > room) cut.chop(1);
  return cut.isEmpty() ? QString() : cut + QChar(0x2026);
}

// A small picture of a line or a mark for a legend's line, beside its words.
QString Swatch(const QString& drawing) {
  return "<svg class=\"swatch\" width=\"26\" height=\"12\" viewBox=\"0 0 26 12\" "
         "aria-hidden=\"true\" style=\"vertical-align:middle;margin-right:6px\">" +
         drawing + "</svg>";
}

QString LineSwatch(const QColor& colour, bool dashed, double width) {
  return Swatch(QString("<line x1=\"1\" y1=\"6\" x2=\"25\" y2=\"6\" stroke=\"%1\" "
                        "stroke-width=\"%2\"%3/>")
                    .arg(colour.name(), N(width), dashed ? " stroke-dasharray=\"6 4\"" : ""));
}

// A chart being drawn in its layout.
class Svg {
 public:
  Svg(const QString& id, const QString& title, Layout layout) : id_(id), layout_(layout) {
    out_ =
        QString(
            "<svg id=\"%1\" class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"%2\" "
            "height=\"%3\" viewBox=\"0 0 %2 %3\" role=\"img\" font-family=\"DejaVu Sans, "
            "Liberation Sans, Arial, sans-serif\" font-size=\"%4\" fill=\"%5\"><title>%6</title>\n")
            .arg(Escaped(id), N(kChartWidth), N(layout.height), N(kFont), ChartInkColour().name(),
                 Escaped(title));
    // From the left, as the chart's box scrolls from there on a narrow screen.
    Text(8, 24, title, kChartWidth - 16, "start", kTitleFont, 0, true);
  }

  // `room`: the width the text may take along its line.
  void Text(double x, double y, const QString& text, double room, const char* anchor,
            double size = kFont, double turned = 0, bool bold = false, const QString& more = {}) {
    const QString shown = Fitted(text, room, size);
    if (shown.isEmpty()) return;
    out_ += QString("<text x=\"%1\" y=\"%2\" text-anchor=\"%3\" data-fit=\"%4\"")
                .arg(N(x), N(y), anchor, N(room));
    if (size != kFont) out_ += QString(" font-size=\"%1\"").arg(N(size));
    if (bold) out_ += " font-weight=\"bold\"";
    if (turned != 0) out_ += QString(" transform=\"rotate(%1 %2 %3)\"").arg(N(turned), N(x), N(y));
    out_ += more + ">" + Escaped(shown) + "</text>\n";
  }
  void Line(double x1, double y1, double x2, double y2, const QColor& colour, bool dashed = false,
            double width = 1, const QString& more = {}) {
    out_ += QString(
                "<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" "
                "stroke-width=\"%6\"%7%8/>\n")
                .arg(N(x1), N(y1), N(x2), N(y2), colour.name(), N(width),
                     dashed ? " stroke-dasharray=\"6 4\"" : "", more);
  }
  void Rect(double x, double y, double w, double h, const QColor& colour) {
    out_ += QString("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
                .arg(N(x), N(y), N(w), N(std::max(h, 0.0)), colour.name());
  }
  void Polyline(const std::vector<QPointF>& points, const QColor& colour) {
    QStringList xy;
    for (const QPointF& p : points) xy << N(p.x()) + "," + N(p.y());
    out_ += QString("<polyline points=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"2\"/>\n")
                .arg(xy.join(' '), colour.name());
  }
  void Dot(const QPointF& at, const QColor& colour) {
    out_ += QString("<circle cx=\"%1\" cy=\"%2\" r=\"3.5\" fill=\"%3\"/>\n")
                .arg(N(at.x()), N(at.y()), colour.name());
  }
  void Ring(const QPointF& at, const QColor& colour, int number) {
    out_ += QString(
                "<circle class=\"break\" data-point=\"%1\" cx=\"%2\" cy=\"%3\" r=\"7\" "
                "fill=\"none\" stroke=\"%4\" stroke-width=\"2\"/>\n")
                .arg(number)
                .arg(N(at.x()), N(at.y()), colour.name());
  }

  // A line of the legend beneath the chart, as HTML.
  void Legend(const QString& item_html) { legend_ << item_html; }
  // The legend numbers its lines, as the bars are numbered.
  void NumberedLegend() { numbered_ = true; }

  QString Done() {
    QString markup = "<div class=\"plot\">" + out_ + "</svg></div>";
    if (legend_.isEmpty()) return markup;
    const char* list = numbered_ ? "ol" : "ul";
    markup += QString("<%1 class=\"legend\" id=\"%2-legend\">").arg(list, Escaped(id_));
    for (const QString& item : legend_) markup += "<li>" + item + "</li>";
    return markup + QString("</%1>").arg(list);
  }

  double Height() const { return layout_.height; }
  double Bottom() const { return layout_.bottom; }
  // Where `value` stands on a value axis from `low` at the bottom to `high` at the top.
  double Y(double value, double low, double high) const {
    return Bottom() - (value - low) / (high - low) * (Bottom() - kTop);
  }

 private:
  QString id_;
  Layout layout_;
  QString out_;
  QStringList legend_;
  bool numbered_ = false;
};

// A round number at or above `value` for the top of an axis: 1, 2 or 5 times a power of ten.
double RoundTop(double value) {
  // An axis from 0 to 0 would make Y divide by zero, so nothing above zero gives a top of 1.
  if (value <= 0) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(value)));
  // For 37 the power is 10: 10 and 20 are too small, so the top is 50. For 7 the power is 1 and
  // the top is 10.
  for (const double step : {1.0, 2.0, 5.0, 10.0}) {
    if (step * power >= value) return step * power;
  }
  return 10 * power;
}

// The smallest round step (1, 2, 2.5 or 5 times a power of ten) of at least `value`.
double RoundStep(double value) {
  // The value must be above zero for the logarithm. For 0.26 the power is 0.1, and 0.1, 0.2 and
  // 0.25 fall short, so the step is 0.5; past 5 times the power the last return gives 10 times.
  const double power = std::pow(10.0, std::floor(std::log10(value)));
  for (const double step : {1.0, 2.0, 2.5, 5.0}) {
    if (step * power >= value) return step * power;
  }
  return 10 * power;
}

// The range widened to five round steps, so that the value axis reads 7.5, 10, 12.5 rather
// than 7.913, 9.127.
void RoundRange(double& low, double& high) {
  // An empty range is left as it is, since RoundStep cannot take a step of zero.
  if (!(high > low)) return;
  double step = RoundStep((high - low) / 5);
  // Moving the low end down to a multiple of the step can leave five steps short of the high end.
  // From 7.9 to 12.8 the first step is 1, but 7 to 12 misses 12.8, so the next step, 2, gives 6 to
  // 16.
  for (;;) {
    const double from = std::floor(low / step) * step;
    if (from + 5 * step >= high) {
      low = from;
      high = from + 5 * step;
      return;
    }
    // The extra one percent lifts the value past the present step; without it RoundStep would
    // return the same step and the loop would not end.
    step = RoundStep(step * 1.01);
  }
}

// Five steps of the value axis on the left (or the right), with the grid across.
void ValueAxis(Svg& svg, double low, double high, const ValueText& text, bool right = false) {
  for (int i = 0; i <= 5; ++i) {
    const double value = low + (high - low) * i / 5;
    const double y = svg.Y(value, low, high);
    if (!right) svg.Line(kLeft, y, kRight, y, ChartGridColour());
    svg.Text(right ? kRight + 6 : kLeft - 6, y + 4, text(value), kLeft - 10,
             right ? "start" : "end", kFont, 0, false, " class=\"value\"");
  }
}

void Frame(Svg& svg, const ChartWords& words) {
  svg.Line(kLeft, kTop, kLeft, svg.Bottom(), ChartInkColour());
  svg.Line(kLeft, svg.Bottom(), kRight, svg.Bottom(), ChartInkColour());
  svg.Text((kLeft + kRight) / 2, svg.Height() - 8, words.x_axis, kRight - kLeft, "middle");
  svg.Text(16, (kTop + svg.Bottom()) / 2, words.y_axis, svg.Bottom() - kTop, "middle", kFont, -90);
}

bool Grouped(const std::vector<ChartBar>& bars) {
  return std::any_of(bars.begin(), bars.end(),
                     [](const ChartBar& bar) { return !bar.group.isEmpty(); });
}

double Slot(std::size_t bars) {
  return (kRight - kLeft) / std::max<std::size_t>(bars, 1);
}

// How many bars apart the names turned aslant stand: as many as leave a line's height between
// them (two where a bar names its group beneath its name).
std::size_t NamesEvery(const std::vector<ChartBar>& bars) {
  const double apart = Slot(bars.size()) * std::sin(kLabelSlant * M_PI / 180);
  const double line = kFont * 1.3;
  return std::max<std::size_t>(1, std::ceil(line * (Grouped(bars) ? 2 : 1) / apart));
}

// The room a name turned aslant has beneath the bar at `x`: one near the left edge has less.
double NameRoom(double x) {
  return std::min(kLabelRoom, (x - 4) / std::cos(kLabelSlant * M_PI / 180));
}

// Whether every bar's name (and group) fits whole beneath it, turned aslant.
bool NamesFitWhole(const std::vector<ChartBar>& bars) {
  if (NamesEvery(bars) > 1) return false;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const double room = NameRoom(kLeft + Slot(bars.size()) * (i + 0.5));
    if (EstimatedWidth(bars[i].label, kFont) > room) return false;
    if (EstimatedWidth(bars[i].group, kFont) > room) return false;
  }
  return true;
}

// The bars' names under their slots, turned aslant, every `every` bars.
void SlantedNames(Svg& svg, const std::vector<ChartBar>& bars, std::size_t every) {
  const double slant = kLabelSlant * M_PI / 180;
  const double line = kFont * 1.3;
  for (std::size_t i = 0; i < bars.size(); i += every) {
    const double x = kLeft + Slot(bars.size()) * (i + 0.5);
    const double room = NameRoom(x);
    const double y = svg.Bottom() + 14;
    svg.Text(x, y, bars[i].label, room, "end", kFont, -kLabelSlant);
    // The group's line beside the name's, a line further from the axis across the slant.
    if (!bars[i].group.isEmpty()) {
      svg.Text(x + line * std::sin(slant), y + line * std::cos(slant), bars[i].group, room, "end",
               kFont, -kLabelSlant);
    }
  }
}

// Each bar numbered beneath it, level, and named whole in the legend by its number.
void NumberedNames(Svg& svg, const std::vector<ChartBar>& bars) {
  svg.NumberedLegend();
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const double x = kLeft + Slot(bars.size()) * (i + 0.5);
    svg.Text(x, svg.Bottom() + 18, QLocale().toString(int(i + 1)), Slot(bars.size()), "middle");
    QString item = Escaped(bars[i].label);
    if (!bars[i].group.isEmpty()) item += " — " + Escaped(bars[i].group);
    svg.Legend(item);
  }
}

// The layout bars named this way take.
Layout BarLayout(const std::vector<ChartBar>& bars, BarNames names) {
  if (names == BarNames::kWhole && !NamesFitWhole(bars)) return kLevelLabels;
  return kSlantedLabels;
}

void Names(Svg& svg, const std::vector<ChartBar>& bars, BarNames names) {
  if (names == BarNames::kAlongAnAxis) {
    SlantedNames(svg, bars, NamesEvery(bars));
  } else if (NamesFitWhole(bars)) {
    SlantedNames(svg, bars, 1);
  } else {
    NumberedNames(svg, bars);
  }
}

// The points' numbers under `count` points across the plot, level, at round steps (1, 2 or
// 5 times a power of ten) far enough apart for the widest number: the first point is
// `first`, as a table of the same series numbers it.
void PointNumbers(Svg& svg, std::size_t count, int first) {
  const int last = first + static_cast<int>(count) - 1;
  const double slot = Slot(count);
  const double widest = EstimatedWidth(QLocale().toString(last), kFont) + 2 * kFont;
  const int step = std::max(1, static_cast<int>(std::lround(RoundTop(widest / slot))));
  const int from = first % step == 0 ? first : (first / step + 1) * step;
  for (int n = from; n <= last; n += step) {
    svg.Text(kLeft + slot * (n - first + 0.5), svg.Bottom() + 18, QLocale().toString(n),
             step * slot, "middle");
  }
}

QString Empty(Svg& svg, const ChartWords& words) {
  svg.Text(kChartWidth / 2, svg.Height() / 2, words.empty, kChartWidth - 32, "middle");
  return svg.Done();
}

void Bars(Svg& svg, const std::vector<ChartBar>& bars, double top, BarNames names) {
  const double slot = Slot(bars.size());
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const double y = svg.Y(std::clamp(bars[i].value, 0.0, top), 0, top);
    svg.Rect(kLeft + slot * i + slot * 0.15, y, slot * 0.7, svg.Bottom() - y, ChartBarColour());
  }
  Names(svg, bars, names);
}

}  // namespace

ValueText Plain() {
  return [](double value) { return QLocale().toString(value, 'g', 6); };
}

ValueText PercentOfOne() {
  return [](double value) { return QLocale().toString(value * 100, 'f', 0) + " %"; };
}

QString BarChartSvg(const QString& id, const ChartWords& words, const std::vector<ChartBar>& bars,
                    const ValueText& value_text, std::optional<double> top, BarNames names) {
  Svg svg(id, words.title, BarLayout(bars, names));
  if (bars.empty()) return Empty(svg, words);
  double largest = 0;
  for (const ChartBar& bar : bars) largest = std::max(largest, bar.value);
  const double high = top.value_or(RoundTop(largest));
  ValueAxis(svg, 0, high, value_text);
  Bars(svg, bars, high, names);
  Frame(svg, words);
  return svg.Done();
}

QString ParetoSvg(const QString& id, const ChartWords& words, std::vector<ChartBar> bars,
                  const QString& rest, int most) {
  std::stable_sort(bars.begin(), bars.end(),
                   [](const ChartBar& a, const ChartBar& b) { return a.value > b.value; });
  if (most > 0 && bars.size() > std::size_t(most)) {
    ChartBar others{rest, 0};
    for (auto bar = bars.begin() + most - 1; bar != bars.end(); ++bar) others.value += bar->value;
    bars.erase(bars.begin() + (most - 1), bars.end());
    bars.push_back(others);
  }
  Svg svg(id, words.title, BarLayout(bars, BarNames::kWhole));
  if (bars.empty()) return Empty(svg, words);
  double whole = 0;
  for (const ChartBar& bar : bars) whole += bar.value;
  const double high = RoundTop(bars.front().value);
  ValueAxis(svg, 0, high, Plain());
  ValueAxis(svg, 0, 1, PercentOfOne(), true);
  Bars(svg, bars, high, BarNames::kWhole);
  std::vector<QPointF> cumulative;
  const double slot = Slot(bars.size());
  double sum = 0;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    sum += bars[i].value;
    cumulative.emplace_back(kLeft + slot * (i + 0.5), svg.Y(whole > 0 ? sum / whole : 0, 0, 1));
  }
  svg.Polyline(cumulative, ChartLineColour());
  for (const QPointF& point : cumulative) svg.Dot(point, ChartLineColour());
  svg.Line(kRight, kTop, kRight, svg.Bottom(), ChartInkColour());
  Frame(svg, words);
  return svg.Done();
}

QString PointsWithLimitsSvg(const QString& id, const ChartWords& words,
                            const std::vector<double>& values, const ControlLines& lines,
                            const std::vector<PointMark>& marks, int first_number) {
  Svg svg(id, words.title, kLevelLabels);
  if (values.empty()) return Empty(svg, words);
  // Times are never negative: the axis stands on 0, as a reader measures how far a point is
  // from nothing and from the limit.
  double low = std::min(0.0, *std::min_element(values.begin(), values.end()));
  double high = std::max(lines.centre, *std::max_element(values.begin(), values.end()));
  for (const auto& line : {lines.upper, lines.settle_limit}) {
    if (line) high = std::max(high, *line);
  }
  high += high > low ? (high - low) * 0.05 : std::max(std::abs(high) * 0.1, 1.0);
  RoundRange(low, high);
  ValueAxis(svg, low, high, Plain());
  const auto across = [&values](std::size_t i) { return kLeft + Slot(values.size()) * (i + 0.5); };
  const auto within = [&](double value) { return value >= low && value <= high; };
  const auto across_plot = [&](double value, const QColor& colour, bool dashed, double width,
                               const char* role) {
    svg.Line(kLeft, svg.Y(value, low, high), kRight, svg.Y(value, low, high), colour, dashed, width,
             QString(" class=\"%1\"").arg(role));
  };
  if (within(lines.centre)) across_plot(lines.centre, ChartCentreColour(), false, 1.5, "centre");
  bool limits_drawn = false;
  for (const auto& limit : {lines.lower, lines.upper}) {
    if (limit && within(*limit)) {
      across_plot(*limit, ChartLimitColour(), true, 1.5, "control-limit");
      limits_drawn = true;
    }
  }
  if (lines.settle_limit) {
    across_plot(*lines.settle_limit, ChartLimitColour(), false, 2.5, "settle-limit");
  }
  std::vector<QPointF> points;
  for (std::size_t i = 0; i < values.size(); ++i) {
    points.emplace_back(across(i), svg.Y(values[i], low, high));
  }
  svg.Polyline(points, ChartLineColour());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const bool out =
        (lines.lower && values[i] < *lines.lower) || (lines.upper && values[i] > *lines.upper);
    svg.Dot(points[i], out ? ChartLimitColour() : ChartLineColour());
  }
  // Each break ringed where it happened, its rule's number above the ring (below it near the
  // plot's top); a point of several breaks takes their numbers together.
  std::map<std::size_t, QStringList> tags;
  for (const PointMark& mark : marks) {
    if (mark.point < values.size()) tags[mark.point] << mark.tag;
  }
  for (const auto& [point, at_point] : tags) {
    svg.Ring(points[point], ChartLimitColour(), first_number + static_cast<int>(point));
    const double above = points[point].y() - 12;
    const QString tag = at_point.join(',');
    const double room = EstimatedWidth(tag, kFont) + 4;
    svg.Text(points[point].x(), above < kTop + 10 ? points[point].y() + 20 : above, tag, room,
             "middle", kFont, 0, false, " class=\"tag\"");
  }
  PointNumbers(svg, values.size(), first_number);
  Frame(svg, words);
  if (!lines.centre_words.isEmpty()) {
    svg.Legend(LineSwatch(ChartCentreColour(), false, 1.5) + Escaped(lines.centre_words));
  }
  if (limits_drawn && !lines.limits_words.isEmpty()) {
    svg.Legend(LineSwatch(ChartLimitColour(), true, 1.5) + Escaped(lines.limits_words));
  }
  if (lines.settle_limit && !lines.settle_limit_words.isEmpty()) {
    svg.Legend(LineSwatch(ChartLimitColour(), false, 2.5) + Escaped(lines.settle_limit_words));
  }
  std::set<QString> said;
  for (const PointMark& mark : marks) {
    if (!said.insert(mark.tag).second) continue;
    svg.Legend(Swatch(QString("<circle cx=\"13\" cy=\"6\" r=\"5\" fill=\"none\" stroke=\"%1\" "
                              "stroke-width=\"2\"/>")
                          .arg(ChartLimitColour().name())) +
               "<b>" + Escaped(mark.tag) + "</b> " + Escaped(mark.words));
  }
  return svg.Done();
}

QString HistogramSvg(const QString& id, const ChartWords& words, const std::vector<double>& samples,
                     const std::vector<double>& limits, const QString& limits_words) {
  Svg svg(id, words.title, kLevelLabels);
  if (samples.empty()) return Empty(svg, words);
  const double smallest = *std::min_element(samples.begin(), samples.end());
  const double largest = *std::max_element(samples.begin(), samples.end());
  double high = largest;
  for (const double limit : limits) high = std::max(high, limit);
  if (high <= 0) high = 1;
  // Bins of a round width, about the square root of the count across the samples' range but
  // never so narrow that the axis from 0 holds more than 60 of them; the axis from 0 to a
  // bin's edge past the highest sample and limit.
  const double range = largest - smallest;
  double width = RoundStep(range > 0 ? range / std::sqrt(double(samples.size())) : high / 20);
  width = std::max(width, RoundStep(high / 60));
  const double low = std::min(0.0, std::floor(smallest / width) * width);
  const double axis_high = (std::floor(high / width + 1e-9) + 1) * width;
  const int bins = std::max(1, int(std::lround((axis_high - low) / width)));
  std::vector<int> counts(bins, 0);
  for (const double sample : samples) {
    ++counts[std::clamp(int(std::floor((sample - low) / width + 1e-9)), 0, bins - 1)];
  }
  const double top = RoundTop(*std::max_element(counts.begin(), counts.end()));
  ValueAxis(svg, 0, top, Plain());
  const auto across = [&](double value) {
    return kLeft + (value - low) / (axis_high - low) * (kRight - kLeft);
  };
  const double bar = (kRight - kLeft) / bins;
  for (int i = 0; i < bins; ++i) {
    const double y = svg.Y(counts[i], 0, top);
    svg.Rect(kLeft + bar * i + std::min(0.5, bar / 4), y, std::max(bar - 1, bar / 2),
             svg.Bottom() - y, ChartBarColour());
  }
  for (const double limit : limits) {
    svg.Line(across(limit), kTop, across(limit), svg.Bottom(), ChartLimitColour(), true, 2,
             " class=\"limit\"");
  }
  // The time axis at round steps, far enough apart for their numbers.
  const double widest = EstimatedWidth(Plain()(axis_high), kFont) + 2 * kFont;
  const double tick =
      RoundStep(std::max(widest / (kRight - kLeft) * (axis_high - low), (axis_high - low) / 8));
  for (double at = std::ceil(low / tick) * tick; at <= axis_high + tick * 1e-6; at += tick) {
    svg.Line(across(at), svg.Bottom(), across(at), svg.Bottom() + 4, ChartInkColour());
    svg.Text(across(at), svg.Bottom() + 18, Plain()(at),
             tick / (axis_high - low) * (kRight - kLeft), "middle", kFont, 0, false,
             " class=\"tick\"");
  }
  Frame(svg, words);
  if (!limits.empty() && !limits_words.isEmpty()) {
    svg.Legend(LineSwatch(ChartLimitColour(), true, 2) + Escaped(limits_words));
  }
  return svg.Done();
}

}  // namespace kovit::page
