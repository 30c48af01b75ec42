/*
 * Draws the record of one run as a single A4 page on a paint device, and can hand the same page
 * back as PDF bytes. DrawUnitPage maps the page's points onto the device and runs the sections
 * from top to bottom. Header, Banner and Steps take the y they start at and return the y where the
 * next may start; the signature and footer have fixed places, and the pictures are sized to what
 * is left between. The sections share one painter through Sheet, whose font and pen carry over
 * from call to call, so the font has to be set before measuring or drawing.
 */
#include "page/unit_page.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include "page/drawings.h"
#include "page/error_words.h"
#include "page/run_words.h"
#include "record/matrix.h"

namespace kovit::page {

namespace {

using record::Outcome;

// The page is laid out in points on A4 (595 x 842), whatever the device's resolution.
constexpr double kWidth = 595;
constexpr double kHeight = 842;
constexpr double kMargin = 40;
// 595 - 2 x 40 = 515 points, the width the sections divide among their columns.
constexpr double kInner = kWidth - 2 * kMargin;

// The count becomes a double before the division, so fractions of a millisecond survive: 12345
// microseconds reach Decimal as 12.345.
QString Ms(record::Micros time) {
  return Decimal(static_cast<double>(time.count()) / 1000.0);
}

// Padded to two digits, so that the column lines up: 10 gives "0A".
QString Hex(std::uint8_t byte) {
  return QString("%1").arg(byte, 2, 16, QChar('0')).toUpper();
}

// The start in the station's own local time, wherever the page is made.
QString When(const record::RunResult& result) {
  // The instant is taken as UTC and shifted by the offset recorded with the run, in seconds: with
  // 7200, a start at 10:00 UTC prints as 12:00.
  const QDateTime local =
      QDateTime::fromMSecsSinceEpoch(
          std::chrono::duration_cast<std::chrono::milliseconds>(result.started.time_since_epoch())
              .count(),
          QTimeZone::utc())
          .toOffsetFromUtc(result.utc_offset_s);
  QString zone = local.timeZoneAbbreviation();
  if (!result.zone.empty()) zone += " (" + QString::fromStdString(result.zone) + ")";
  return local.toString("yyyy-MM-dd HH:mm:ss") + " " + zone;
}

// Sized in the page's own units (points), which the painter maps onto the device: a size in
// the device's points would be scaled twice.
QFont Face(int points, bool bold = false) {
  QFont font("DejaVu Sans");
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(points);
  // No ligatures: "fi" stays two letters for anyone who searches or copies the text.
  font.setStyleStrategy(QFont::PreferNoShaping);
  font.setBold(bold);
  return font;
}

// The language is that of the translators installed when the page is drawn; a text without a
// translation comes back as given.
QString Tr(const char* text) {
  return QCoreApplication::translate("kovit::page", text);
}

// The highest bit comes first, matching the heading "Inputs 8…1": 5 gives 00000101.
QString Bits(std::uint8_t byte) {
  return QString("%1").arg(byte, 8, 2, QChar('0'));
}

// Every text the page draws goes through one place, which fits it to its box.
struct Sheet {
  // Both members are references, so a Sheet must not outlive the painter and the observer it was
  // made from. The methods are const, yet drawing through them still works on the shared painter.
  QPainter& p;
  const TextObserver& observe;

  void Text(const QRectF& box, int flags, const QString& text) const {
    DrawFitted(p, box, flags, text, observe);
  }
  // Measured in the painter's current font: set the font first and keep it until the matching Text
  // call, or the box will not suit the text.
  double Height(double width, int flags, const QString& text, int lines) const {
    return FittedHeight(p, width, flags, text, lines);
  }
  // One line of the painter's font, whole.
  double Line() const { return std::ceil(QFontMetricsF(p.font(), p.device()).height()); }
};

// Aligned to the top, so that a label and a longer value beside it begin on the same line.
constexpr int kWrapped = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
constexpr int kOneLine = Qt::AlignLeft | Qt::AlignVCenter;

double Header(const Sheet& s, const record::RunRecord& r, double y) {
  const auto text = [](const std::string& value) { return QString::fromStdString(value); };
  // The line's company above all, then what the page is.
  if (!r.company.empty()) {
    s.p.setFont(Face(15, true));
    const double height = s.Height(kInner, kWrapped, text(r.company), 2);
    s.Text(QRectF(kMargin, y, kInner, height), kWrapped, text(r.company));
    y += height + 3;
  }
  // The topmost line has the larger type: the title is 15 when it stands first and 12 beneath a
  // company.
  s.p.setFont(Face(r.company.empty() ? 15 : 12, true));
  const QString title = Tr("KOVIT alarm module + relay module: production test");
  const double title_height = s.Height(kInner, kWrapped, title, 2);
  s.Text(QRectF(kMargin, y, kInner, title_height), kWrapped, title);
  y += title_height + 6;

  const auto& result = r.result;
  const double seconds = std::chrono::duration<double>(result.ended - result.started).count();
  const auto known = [&](record::KnownGood side) {
    return r.known_good == side ? "  " + Tr("(known good)") : QString();
  };
  const auto revision = [&](const std::string& rev) {
    return rev.empty() ? QString() : ", " + Tr("rev. %1").arg(text(rev));
  };
  // Rows are gathered first and laid out in one loop below, so a row left out leaves no gap.
  std::vector<std::pair<QString, QString>> lines;
  if (!r.part_number.empty()) lines.emplace_back(Tr("Part number"), text(r.part_number));
  lines.emplace_back(Tr("Alarm module"), text(r.alarm_serial) + revision(r.alarm_revision) +
                                             known(record::KnownGood::kAlarm));
  lines.emplace_back(Tr("Relay module"), text(r.relay_serial) + revision(r.relay_revision) +
                                             known(record::KnownGood::kRelay));
  if (r.reference) lines.emplace_back(Tr("Run"), Tr("the station's reference pair"));
  if (!r.lot.empty()) lines.emplace_back(Tr("Lot / work order"), text(r.lot));
  // Only what is known: no line of empty names.
  QStringList who;
  for (const std::string& name : {r.station, r.operator_name}) {
    if (!name.empty()) who << text(name);
  }
  // The slash goes between the names that were kept, so a station without an operator prints
  // without one.
  if (!who.isEmpty()) lines.emplace_back(Tr("Station / operator"), who.join(" / "));
  if (!r.jig.empty()) lines.emplace_back(Tr("Jig"), text(r.jig));
  lines.emplace_back(Tr("Started"), When(result));
  lines.emplace_back(
      Tr("Duration"),
      Tr("%1 s, pattern set %2").arg(Decimal(seconds, 2)).arg(Tr(Name(r.setup.patterns))));
  // Trimming drops the space that an empty commit would leave at the end.
  lines.emplace_back(Tr("Program"), ("kovit-production-test " + text(r.program.version) + " " +
                                     text(r.program.commit))
                                        .trimmed());
  // A median of zero leaves the row out rather than print a latency of 0 ms.
  if (result.latency.median.count() > 0) {
    lines.emplace_back(Tr("Reply latency"), Tr("%1 ms (%2 to %3)")
                                                .arg(Ms(result.latency.median))
                                                .arg(Ms(result.latency.min))
                                                .arg(Ms(result.latency.max)));
  }
  s.p.setFont(Face(9));
  constexpr double kLabel = 116;
  constexpr double kValue = kInner - kLabel - 4;
  // A long name or serial number takes a second and a third line rather than run off.
  for (const auto& [label, value] : lines) {
    // The taller cell sets the height of the row: a value of three lines beside a label of one
    // moves the next row down by three lines and the gap of 2.
    const double height =
        std::max(s.Height(kLabel, kWrapped, label, 2), s.Height(kValue, kWrapped, value, 3));
    s.Text(QRectF(kMargin, y, kLabel, height), kWrapped, label);
    s.Text(QRectF(kMargin + kLabel + 4, y, kValue, height), kWrapped, value);
    y += height + 2;
  }
  return y + 6;
}

double Banner(const Sheet& s, const record::RunRecord& r, double y) {
  const auto& result = r.result;
  QString detail;
  // An error takes precedence over a failing step. Without an error, a step number of 0 leaves the
  // detail empty, and the banner shrinks to the outcome alone.
  if (result.error) {
    detail = RunErrorInWords(*result.error);
  } else if (result.first_failing_step > 0) {
    detail = Tr("first failing step: %1").arg(result.first_failing_step);
  }
  constexpr double kPadding = 8;
  constexpr double kText = kInner - 2 * (kPadding + 4);
  s.p.setFont(Face(10));
  // Both heights are needed before anything is drawn, because the coloured box is filled first and
  // the texts go on top of it. Hence the font is set to 10, then 20, then 10 again. The 2 added
  // here is the gap above the detail, taken off again when its box is made.
  const double detail_height = detail.isEmpty() ? 0 : s.Height(kText, kWrapped, detail, 4) + 2;
  s.p.setFont(Face(20, true));
  const double words_height = s.Line();
  const QRectF box(kMargin, y, kInner, words_height + detail_height + 2 * kPadding);
  s.p.fillRect(box, OutcomeColour(result.outcome));
  s.p.setPen(Qt::white);
  const double left = kMargin + kPadding + 4;
  s.Text(QRectF(left, y + kPadding, kText, words_height), kOneLine, OutcomeInWords(result.outcome));
  if (!detail.isEmpty()) {
    s.p.setFont(Face(10));
    s.Text(QRectF(left, y + kPadding + words_height + 2, kText, detail_height - 2), kWrapped,
           detail);
  }
  // The pen stays with the painter, so without this the texts below the banner would be white on
  // the white page.
  s.p.setPen(Qt::black);
  y = box.bottom() + 8;
  s.p.setFont(Face(9));
  // The faults, short, two abreast, so that a unit with many leaves room for the pictures.
  const double half = (kInner - 10) / 2;
  const double fault_height = s.Line();
  // Even indexes go left and odd ones right; y moves on after a right-hand fault or the last one.
  // With three faults, 0 and 1 share a row and 2 has its own, and the text below starts clear of
  // it.
  for (std::size_t i = 0; i < result.faults.size(); ++i) {
    const double x = kMargin + (i % 2) * (half + 10);
    s.Text(QRectF(x, y, half, fault_height), kOneLine, FaultInWords(result.faults[i]));
    if (i % 2 == 1 || i + 1 == result.faults.size()) y += fault_height + 2;
  }
  QStringList lines;
  // What the window and the command line say of an adapter too slow for the test: behind it
  // every step reads a settle time past the limit and passes.
  const QString latency = LatencyInWords(result.latency, r.setup.limits);
  if (!latency.isEmpty()) lines << latency;
  if (!result.faults.empty()) lines << LocationInWords(r.known_good);
  lines << MarginsInWords(r);
  for (const QString& line : lines) {
    const double height = s.Height(kInner, kWrapped, line, 2);
    s.Text(QRectF(kMargin, y, kInner, height), kWrapped, line);
    y += height + 2;
  }
  return y + 6;
}

double Steps(const Sheet& s, const record::RunRecord& r, double y) {
  // Each column as wide as its widest text in either language, the result taking the rest.
  constexpr std::array<double, 8> kColumns = {30, 44, 58, 58, 62, 70, 58, 0};
  constexpr double kGap = 4;
  std::array<QRectF, 8> columns;
  double x = kMargin;
  // A width of 0 marks the column that takes the rest. The first seven add up to 380, so the last
  // gets 515 - 380 = 135, less the gap of 4. The rectangles hold just the horizontal extent;
  // cell() supplies top and height.
  for (int i = 0; i < 8; ++i) {
    const double width = kColumns[i] > 0 ? kColumns[i] : kMargin + kInner - x;
    columns[i] = QRectF(x, 0, width - kGap, 0);
    x += width;
  }
  const auto cell = [&](int column, double top, double height) {
    return QRectF(columns[column].left(), top, columns[column].width(), height);
  };
  const QString heads[] = {Tr("Step"),       Tr("Pattern"),    Tr("Expected"),  Tr("Read"),
                           Tr("Inputs 8…1"), Tr("Settle, ms"), Tr("Limit, ms"), Tr("Result")};
  s.p.setFont(Face(8, true));
  // A heading too wide for its column takes a second line.
  double head_height = 0;
  for (int i = 0; i < 8; ++i) {
    // The tallest heading sets the height for the whole row, so the first step starts below all of
    // them.
    head_height = std::max(head_height, s.Height(columns[i].width(), kWrapped, heads[i], 2));
  }
  for (int i = 0; i < 8; ++i) s.Text(cell(i, y, head_height), kWrapped, heads[i]);
  y += head_height + 2;
  s.p.setFont(Face(8));
  const double row = s.Line();
  for (const record::StepResult& step : r.result.steps) {
    // An unconfirmed step stays "FAIL" whatever its channels say. For a confirmed one, the first
    // channel whose verdict is not a pass replaces the text: with such verdicts at c = 2 and c =
    // 5, input 3 is named.
    QString result = step.confirmed ? Tr("pass") : Tr("FAIL");
    for (int c = 0; c < protocol::kChannels; ++c) {
      const auto verdict = step.channels[c].verdict;
      if (verdict != record::ChannelVerdict::kPass && step.confirmed) {
        result = Tr("%1 on input %2").arg(Tr(record::Name(verdict))).arg(c + 1);
        break;
      }
    }
    // The reading and the settle time are optional and must be tested before they are
    // dereferenced; a dash pair stands for a missing one. The order here has to follow `heads` and
    // `kColumns`.
    const QString cells[] = {QString::number(step.index),
                             Hex(step.relays),
                             Hex(step.expected),
                             step.read ? Hex(*step.read) : "--",
                             step.read ? Bits(*step.read) : "--",
                             step.settle ? Ms(*step.settle) : "--",
                             QString::number(r.setup.limits.settle.count()),
                             result};
    for (int i = 0; i < 8; ++i) s.Text(cell(i, y, row), kOneLine, cells[i]);
    y += row + 1;
  }
  return y + 10;
}

// The relay -> input matrix and the settle bars side by side, between `top` and `bottom`;
// smaller when the page above took more room.
void Pictures(const Sheet& s, const record::RunRecord& r, double top, double bottom) {
  constexpr double kMatrixWidth = 210;
  constexpr double kChartLeft = kMargin + kMatrixWidth + 10;
  // 40 + 515 - 260 = 295 points. Local to this function, and not the kChartWidth of
  // page/svg_chart.h.
  constexpr double kChartWidth = kMargin + kInner - kChartLeft;
  s.p.setFont(Face(9, true));
  const QString matrix_head = Tr("Relay → input");
  const QString chart_head = Tr("Slowest settle per input, ms");
  // The taller heading counts for both, so that the two pictures start at the same height.
  const double head_height = std::max(s.Height(kMatrixWidth, kWrapped, matrix_head, 2),
                                      s.Height(kChartWidth, kWrapped, chart_head, 2));
  s.Text(QRectF(kMargin, top, kMatrixWidth, head_height), kWrapped, matrix_head);
  s.Text(QRectF(kChartLeft, top, kChartWidth, head_height), kWrapped, chart_head);
  const double y = top + head_height + 6;

  s.p.setFont(Face(7));
  const QString note = Tr("dark: the earliest each input settled; pale: on to the reply; amber: "
                          "past %1 % of the limit (dashed)")
                           .arg(r.setup.limits.marginal_percent);
  // The texts under the pictures are measured first, in the font they are drawn in, because their
  // height decides how much room the pictures have.
  const double note_height = s.Height(kChartWidth, kWrapped, note, 3);
  const double legend_height = 2 * (s.Line() + 2);
  // The matrix's side and the bars' height alike, at most their own size.
  const double room = bottom - y - std::max(legend_height + 6, note_height + 4);
  // The side stays between 80 and 8 x 16 + 13 = 141 points: a room of 100 gives 100, and a room of
  // 200 gives 141.
  const double side = std::clamp(room, 80.0, 8 * 16 + 13.0);

  const auto matrix = record::MatrixOf(r.result.steps);
  if (!matrix) {
    // The quick set is told apart from a run cut short, so the reader learns why the matrix is
    // absent.
    const QString why = r.setup.patterns == record::PatternSet::kQuick
                            ? Tr("(the full pattern set only)")
                            : Tr("(the run ended before every relay's step)");
    s.Text(QRectF(kMargin, y, kMatrixWidth, s.Height(kMatrixWidth, kWrapped, why, 2)), kWrapped,
           why);
  } else {
    std::array<bool, protocol::kChannels> known;
    known.fill(true);
    DrawMatrix(s.p, QRectF(kMargin, y, side, side), *matrix, known, Qt::black, s.observe);
    // The legend: what each cell's colour says.
    DrawMatrixLegend(s.p, QRectF(kMargin, y + side + 6, kMatrixWidth, legend_height),
                     {Tr("read 1"), Tr("read 0"), Tr("not as expected")}, Qt::black, s.observe);
  }
  // The 13 is the same as in the upper bound of `side`, so at full size the bars are 8 x 16 = 128
  // high.
  const double bars = side - 13;
  // Drawn whether or not there is a matrix, from whatever steps the run has.
  DrawSettleBars(s.p, QRectF(kChartLeft, y, kChartWidth, bars),
                 record::SlowestSettle(r.result.steps), r.setup.limits, "", Qt::black, s.observe);
  s.Text(QRectF(kChartLeft, y + bars + 4, kChartWidth, note_height), kWrapped, note);
}

// Where the inspector signs the page, from `top`.
void Signature(const Sheet& s, double top) {
  s.p.setFont(Face(9));
  const double third = kInner / 3;
  const double line = s.Line();
  const QString fields[] = {Tr("Inspector"), Tr("Signature"), Tr("Date")};
  for (int i = 0; i < 3; ++i) {
    const double x = kMargin + i * third;
    // Measured against the device in use and rounded up with a point to spare. The cap of half a
    // third, about 86 points, keeps room for the line to write on however long a translated label
    // is.
    const double label = std::min(
        std::ceil(QFontMetricsF(s.p.font(), s.p.device()).horizontalAdvance(fields[i])) + 1,
        third / 2);
    s.Text(QRectF(x, top, label, line), kOneLine, fields[i]);
    s.p.drawLine(QPointF(x + label + 6, top + line), QPointF(x + third - 12, top + line));
  }
}

void Footer(const Sheet& s, const record::RunRecord& r, double top) {
  s.p.setFont(Face(7));
  // Two boxes with 12 points between them; the right one ends at 555, on the right margin.
  const double half = kInner / 2;
  s.Text(QRectF(kMargin, top, half - 6, s.Line()), kOneLine, Tr("record %1").arg(r.id));
  s.Text(QRectF(kMargin + half + 6, top, half - 6, s.Line()), Qt::AlignRight | Qt::AlignVCenter,
         Tr("end of report"));
}

}  // namespace

bool DrawUnitPage(const record::RunRecord& record, QPaintDevice& device,
                  const TextObserver& observe) {
  QPainter p;
  // Fails, for example, when another painter is already active on the device; nothing has been
  // drawn then.
  if (!p.begin(&device)) return false;
  p.setRenderHint(QPainter::Antialiasing);
  // Window and viewport together scale points to device pixels: on a device 1190 wide, one point
  // is two pixels across. Width and height scale separately, so a device not in A4's proportions
  // stretches the page.
  p.setWindow(0, 0, static_cast<int>(kWidth), static_cast<int>(kHeight));
  p.setViewport(0, 0, device.width(), device.height());
  const Sheet sheet{p, observe};
  // 842 - 40 - 40 = 762: the pictures are given room down to 750, and the footer begins at 802.
  constexpr double kSignature = kHeight - kMargin - 40;
  double y = kMargin;
  y = Header(sheet, record, y);
  y = Banner(sheet, record, y);
  y = Steps(sheet, record, y);
  Pictures(sheet, record, y, kSignature - 12);
  Signature(sheet, kSignature);
  Footer(sheet, record, kHeight - kMargin);
  // Ending the painter can fail too, so success is known only from this result.
  return p.end();
}

Expected<QByteArray> UnitPagePdf(const record::RunRecord& record) {
  QByteArray bytes;
  {
    // The buffer writes into `bytes`, which therefore outlives it. The block ends the writer first
    // and then the buffer, before `bytes` is examined.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // The page brings its own margin of 40 points. Margins here would shrink the area that the
    // window is mapped onto and so inset the page twice.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle("kovit-production-test " + QString::fromStdString(record.alarm_serial) + " + " +
                 QString::fromStdString(record.relay_serial));
    pdf.setCreator("kovit-production-test");
    if (!DrawUnitPage(record, pdf)) {
      return Error{"cannot draw the page of run " + record.id};
    }
  }
  // An empty document counts as a failure as well, so a returned value has bytes in it.
  if (bytes.isEmpty()) return Error{"cannot draw the page of run " + record.id};
  return bytes;
}

}  // namespace kovit::page
