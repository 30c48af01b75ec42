#include "page/svg_chart.h"

#include <QLocale>
#include <QPointF>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "page/drawings.h"
#include "page/markup.h"

namespace kovit::page {

namespace {

constexpr double kFont = 12;
constexpr double kTitleFont = 15;
// The plot's box inside the viewBox: room on the left for the values, on the right for a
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

QString N(double value) {
  return QString::number(value, 'f', 1);
}

// A text's width in the viewBox, erring wide: the widest letters of a sans face (m, w, ш,
// ж, ...) as wide as they are, capitals, digits and the rest of the Cyrillic letters (wider
// than Latin ones) as the widest of the others, spaces narrow. The browser's own measure is
// what the test holds it to.
double EstimatedWidth(const QString& text, double size) {
  static const QString widest = QString::fromUtf8("mwMWшщжмюыфШЩЖМЮЫФ");
  double width = 0;
  for (const QChar c : text) {
    const bool wide =
        c.isUpper() || c.isDigit() || c == '%' || c.script() == QChar::Script_Cyrillic;
    width += size * (c.isSpace() ? 0.34 : widest.contains(c) ? 0.95 : wide ? 0.72 : 0.6);
  }
  return width;
}

QString Fitted(const QString& text, double room, double size) {
  if (EstimatedWidth(text, size) <= room) return text;
  QString cut = text;
  while (!cut.isEmpty() && EstimatedWidth(cut + QChar(0x2026), size) > room) cut.chop(1);
  return cut.isEmpty() ? QString() : cut + QChar(0x2026);
}

// A chart being drawn in its layout.
class Svg {
 public:
  Svg(const QString& id, const QString& title, Layout layout) : layout_(layout) {
    out_ = QString(
               "<svg id=\"%1\" class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" "
               "viewBox=\"0 0 %2 %3\" role=\"img\" font-family=\"DejaVu Sans, Liberation Sans, "
               "Arial, sans-serif\" font-size=\"%4\" fill=\"%5\"><title>%6</title>\n")
               .arg(Escaped(id), N(kChartWidth), N(layout.height), N(kFont),
                    ChartInkColour().name(), Escaped(title));
    Text(kChartWidth / 2, 24, title, kChartWidth - 16, "middle", kTitleFont, 0, true);
  }

  // `room`: the width the text may take along its line.
  void Text(double x, double y, const QString& text, double room, const char* anchor,
            double size = kFont, double turned = 0, bool bold = false) {
    const QString shown = Fitted(text, room, size);
    if (shown.isEmpty()) return;
    out_ += QString("<text x=\"%1\" y=\"%2\" text-anchor=\"%3\" data-fit=\"%4\"")
                .arg(N(x), N(y), anchor, N(room));
    if (size != kFont) out_ += QString(" font-size=\"%1\"").arg(N(size));
    if (bold) out_ += " font-weight=\"bold\"";
    if (turned != 0) out_ += QString(" transform=\"rotate(%1 %2 %3)\"").arg(N(turned), N(x), N(y));
    out_ += ">" + Escaped(shown) + "</text>\n";
  }
  void Line(double x1, double y1, double x2, double y2, const QColor& colour, bool dashed = false,
            double width = 1) {
    out_ += QString(
                "<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" "
                "stroke-width=\"%6\"%7/>\n")
                .arg(N(x1), N(y1), N(x2), N(y2), colour.name(), N(width),
                     dashed ? " stroke-dasharray=\"6 4\"" : "");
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
  QString Done() { return out_ + "</svg>"; }

  double Height() const { return layout_.height; }
  double Bottom() const { return layout_.bottom; }
  // Where `value` stands on a value axis from `low` at the bottom to `high` at the top.
  double Y(double value, double low, double high) const {
    return Bottom() - (value - low) / (high - low) * (Bottom() - kTop);
  }

 private:
  Layout layout_;
  QString out_;
};

// A round number at or above `value` for the top of an axis: 1, 2 or 5 times a power of ten.
double RoundTop(double value) {
  if (value <= 0) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(value)));
  for (const double step : {1.0, 2.0, 5.0, 10.0}) {
    if (step * power >= value) return step * power;
  }
  return 10 * power;
}

// The smallest round step (1, 2, 2.5 or 5 times a power of ten) of at least `value`.
double RoundStep(double value) {
  const double power = std::pow(10.0, std::floor(std::log10(value)));
  for (const double step : {1.0, 2.0, 2.5, 5.0}) {
    if (step * power >= value) return step * power;
  }
  return 10 * power;
}

// The range widened to five round steps, so that the value axis reads 7.5, 10, 12.5 rather
// than 7.913, 9.127.
void RoundRange(double& low, double& high) {
  if (!(high > low)) return;
  double step = RoundStep((high - low) / 5);
  for (;;) {
    const double from = std::floor(low / step) * step;
    if (from + 5 * step >= high) {
      low = from;
      high = from + 5 * step;
      return;
    }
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
             right ? "start" : "end");
  }
}

void Frame(Svg& svg, const ChartWords& words) {
  svg.Line(kLeft, kTop, kLeft, svg.Bottom(), ChartInkColour());
  svg.Line(kLeft, svg.Bottom(), kRight, svg.Bottom(), ChartInkColour());
  svg.Text((kLeft + kRight) / 2, svg.Height() - 8, words.x_axis, kRight - kLeft, "middle");
  svg.Text(16, (kTop + svg.Bottom()) / 2, words.y_axis, svg.Bottom() - kTop, "middle", kFont, -90);
}

// The bars' labels under their slots, turned aslant so that long ones fit; as many as leave
// a line's height between them (two where a bar names its group beneath its label).
void SlotLabels(Svg& svg, const std::vector<ChartBar>& bars) {
  const bool grouped = std::any_of(bars.begin(), bars.end(),
                                   [](const ChartBar& bar) { return !bar.group.isEmpty(); });
  const double slant = kLabelSlant * M_PI / 180;
  const double slot = (kRight - kLeft) / std::max<std::size_t>(bars.size(), 1);
  const double apart = slot * std::sin(slant);
  const double line = kFont * 1.3;
  const std::size_t every = std::max<std::size_t>(1, std::ceil(line * (grouped ? 2 : 1) / apart));
  for (std::size_t i = 0; i < bars.size(); i += every) {
    const double x = kLeft + slot * (i + 0.5);
    // Turned aslant to the left, a label near the left edge has less room before it.
    const double room = std::min(kLabelRoom, (x - 4) / std::cos(slant));
    const double y = svg.Bottom() + 14;
    svg.Text(x, y, bars[i].label, room, "end", kFont, -kLabelSlant);
    // The group's line beside the label's, a line further from the axis across the slant.
    if (!bars[i].group.isEmpty()) {
      svg.Text(x + line * std::sin(slant), y + line * std::cos(slant), bars[i].group, room, "end",
               kFont, -kLabelSlant);
    }
  }
}

// The points' numbers under `count` points across the plot, level, at round steps (1, 2 or
// 5 times a power of ten) far enough apart for the widest number: the first point is
// `first`, as a table of the same series numbers it.
void PointNumbers(Svg& svg, std::size_t count, int first) {
  const int last = first + static_cast<int>(count) - 1;
  const double slot = (kRight - kLeft) / std::max<std::size_t>(count, 1);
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

void Bars(Svg& svg, const std::vector<ChartBar>& bars, double top) {
  const double slot = (kRight - kLeft) / bars.size();
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const double y = svg.Y(std::clamp(bars[i].value, 0.0, top), 0, top);
    svg.Rect(kLeft + slot * i + slot * 0.15, y, slot * 0.7, svg.Bottom() - y, ChartBarColour());
  }
  SlotLabels(svg, bars);
}

}  // namespace

ValueText Plain() {
  return [](double value) { return QLocale().toString(value, 'g', 6); };
}

ValueText PercentOfOne() {
  return [](double value) { return QLocale().toString(value * 100, 'f', 0) + " %"; };
}

QString BarChartSvg(const QString& id, const ChartWords& words, const std::vector<ChartBar>& bars,
                    const ValueText& value_text, std::optional<double> top) {
  Svg svg(id, words.title, kSlantedLabels);
  if (bars.empty()) return Empty(svg, words);
  double largest = 0;
  for (const ChartBar& bar : bars) largest = std::max(largest, bar.value);
  const double high = top.value_or(RoundTop(largest));
  ValueAxis(svg, 0, high, value_text);
  Bars(svg, bars, high);
  Frame(svg, words);
  return svg.Done();
}

QString ParetoSvg(const QString& id, const ChartWords& words, std::vector<ChartBar> bars,
                  const QString& rest, int most) {
  Svg svg(id, words.title, kSlantedLabels);
  std::stable_sort(bars.begin(), bars.end(),
                   [](const ChartBar& a, const ChartBar& b) { return a.value > b.value; });
  if (bars.empty()) return Empty(svg, words);
  if (most > 0 && bars.size() > std::size_t(most)) {
    ChartBar others{rest, 0};
    for (auto bar = bars.begin() + most - 1; bar != bars.end(); ++bar) others.value += bar->value;
    bars.erase(bars.begin() + (most - 1), bars.end());
    bars.push_back(others);
  }
  double whole = 0;
  for (const ChartBar& bar : bars) whole += bar.value;
  const double high = RoundTop(bars.front().value);
  ValueAxis(svg, 0, high, Plain());
  ValueAxis(svg, 0, 1, PercentOfOne(), true);
  Bars(svg, bars, high);
  std::vector<QPointF> cumulative;
  const double slot = (kRight - kLeft) / bars.size();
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
                            const std::vector<double>& values, double centre,
                            std::optional<double> lower, std::optional<double> upper,
                            int first_number) {
  Svg svg(id, words.title, kLevelLabels);
  if (values.empty()) return Empty(svg, words);
  double low = std::min(centre, *std::min_element(values.begin(), values.end()));
  double high = std::max(centre, *std::max_element(values.begin(), values.end()));
  if (lower) low = std::min(low, *lower);
  if (upper) high = std::max(high, *upper);
  const double margin = high > low ? (high - low) * 0.08 : std::max(std::abs(high) * 0.1, 1.0);
  low -= margin;
  high += margin;
  RoundRange(low, high);
  ValueAxis(svg, low, high, Plain());
  const auto across = [&values](std::size_t i) {
    return kLeft + (kRight - kLeft) * (i + 0.5) / values.size();
  };
  svg.Line(kLeft, svg.Y(centre, low, high), kRight, svg.Y(centre, low, high), ChartCentreColour(),
           false, 1.5);
  for (const auto& limit : {lower, upper}) {
    if (limit) {
      svg.Line(kLeft, svg.Y(*limit, low, high), kRight, svg.Y(*limit, low, high),
               ChartLimitColour(), true, 1.5);
    }
  }
  std::vector<QPointF> points;
  for (std::size_t i = 0; i < values.size(); ++i) {
    points.emplace_back(across(i), svg.Y(values[i], low, high));
  }
  svg.Polyline(points, ChartLineColour());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const bool out = (lower && values[i] < *lower) || (upper && values[i] > *upper);
    svg.Dot(points[i], out ? ChartLimitColour() : ChartLineColour());
  }
  PointNumbers(svg, values.size(), first_number);
  Frame(svg, words);
  return svg.Done();
}

QString HistogramSvg(const QString& id, const ChartWords& words, const std::vector<double>& samples,
                     const std::vector<double>& limits, int bins) {
  Svg svg(id, words.title, kLevelLabels);
  if (samples.empty()) return Empty(svg, words);
  double low = *std::min_element(samples.begin(), samples.end());
  double high = *std::max_element(samples.begin(), samples.end());
  for (const double limit : limits) {
    low = std::min(low, limit);
    high = std::max(high, limit);
  }
  if (high <= low) high = low + 1;
  if (bins <= 0) bins = std::max(1, int(std::ceil(std::sqrt(double(samples.size())))));
  std::vector<int> counts(bins, 0);
  for (const double sample : samples) {
    ++counts[std::min(bins - 1, int((sample - low) / (high - low) * bins))];
  }
  const double top = RoundTop(*std::max_element(counts.begin(), counts.end()));
  ValueAxis(svg, 0, top, Plain());
  const auto across = [&](double value) {
    return kLeft + (value - low) / (high - low) * (kRight - kLeft);
  };
  const double width = (kRight - kLeft) / bins;
  for (int i = 0; i < bins; ++i) {
    const double y = svg.Y(counts[i], 0, top);
    svg.Rect(kLeft + width * i + 0.5, y, width - 1, svg.Bottom() - y, ChartBarColour());
  }
  for (const double limit : limits) {
    svg.Line(across(limit), kTop, across(limit), svg.Bottom(), ChartLimitColour(), true, 2);
  }
  // The range's ends and middle under the axis, level: bins have no names.
  for (const double at : {low, (low + high) / 2, high}) {
    svg.Text(across(at), svg.Bottom() + 18, Plain()(at), 120,
             at == low    ? "start"
             : at == high ? "end"
                          : "middle");
  }
  Frame(svg, words);
  return svg.Done();
}

}  // namespace kovit::page
