#include "page/unit_page.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QPainter>
#include <QPdfWriter>
#include <QTimeZone>

#include "page/drawings.h"
#include "page/run_words.h"
#include "record/matrix.h"

namespace kovit::page {

namespace {

using record::Outcome;

// The page is laid out in points on A4 (595 x 842), whatever the device's resolution.
constexpr double kWidth = 595;
constexpr double kHeight = 842;
constexpr double kMargin = 40;

QString Ms(record::Micros time) {
  return QString::number(static_cast<double>(time.count()) / 1000.0, 'f', 1);
}

QString Hex(std::uint8_t byte) {
  return QString("%1").arg(byte, 2, 16, QChar('0')).toUpper();
}

// The start in the station's own local time, wherever the page is made.
QString When(const record::RunResult& result) {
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

QString Tr(const char* text) {
  return QCoreApplication::translate("kovit::page", text);
}

QString Bits(std::uint8_t byte) {
  return QString("%1").arg(byte, 8, 2, QChar('0'));
}

double Header(QPainter& p, const record::RunRecord& r, const PageHeading& heading, double y) {
  p.setFont(Face(15, true));
  const QString title = Tr("KOVIT alarm module + relay module: production test");
  p.drawText(QRectF(kMargin, y, kWidth - 2 * kMargin, 22), Qt::AlignLeft,
             heading.company.isEmpty() ? title : heading.company + " — " + title);
  y += 26;
  const auto& result = r.result;
  const double seconds = std::chrono::duration<double>(result.ended - result.started).count();
  const auto known = [&](record::KnownGood side) {
    return r.known_good == side ? "  " + Tr("(known good)") : QString();
  };
  const auto text = [](const std::string& value) { return QString::fromStdString(value); };
  const auto revision = [&](const std::string& rev) {
    return rev.empty() ? QString() : ", " + Tr("rev. %1").arg(text(rev));
  };
  std::vector<std::pair<QString, QString>> lines;
  if (!heading.part_number.isEmpty()) lines.emplace_back(Tr("Part number"), heading.part_number);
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
  if (!who.isEmpty()) lines.emplace_back(Tr("Station / operator"), who.join(" / "));
  if (!r.jig.empty()) lines.emplace_back(Tr("Jig"), text(r.jig));
  lines.emplace_back(Tr("Started"), When(result));
  lines.emplace_back(
      Tr("Duration"),
      Tr("%1 s, pattern set %2").arg(seconds, 0, 'f', 2).arg(Tr(Name(r.setup.patterns))));
  lines.emplace_back(Tr("Program"), ("kovit-production-test " + text(r.program.version) + " " +
                                     text(r.program.commit))
                                        .trimmed());
  if (result.latency.median.count() > 0) {
    lines.emplace_back(Tr("Reply latency"), Tr("%1 ms (%2 to %3)")
                                                .arg(Ms(result.latency.median))
                                                .arg(Ms(result.latency.min))
                                                .arg(Ms(result.latency.max)));
  }
  p.setFont(Face(9));
  for (const auto& [label, value] : lines) {
    p.drawText(QRectF(kMargin, y, 120, 14), Qt::AlignLeft, label);
    p.drawText(QRectF(kMargin + 120, y, kWidth - 2 * kMargin - 120, 14), Qt::AlignLeft, value);
    y += 14;
  }
  return y + 8;
}

double Banner(QPainter& p, const record::RunRecord& r, double y) {
  const auto& result = r.result;
  const QRectF box(kMargin, y, kWidth - 2 * kMargin, 44);
  p.fillRect(box, OutcomeColour(result.outcome));
  p.setPen(Qt::white);
  p.setFont(Face(24, true));
  p.drawText(box.adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
             record::Name(result.outcome));
  p.setFont(Face(10));
  QString detail;
  if (result.error) {
    detail = QString::fromStdString(result.error->where + ": " + result.error->text);
  } else if (result.first_failing_step > 0) {
    detail = Tr("first failing step: %1").arg(result.first_failing_step);
  }
  p.drawText(box.adjusted(150, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
             detail);
  p.setPen(Qt::black);
  y += 52;
  p.setFont(Face(9));
  QStringList lines;
  for (const record::Fault& fault : result.faults) lines << FaultInWords(fault);
  if (!result.faults.empty()) lines << LocationInWords(r.known_good);
  lines << MarginsInWords(r);
  for (const QString& line : lines) {
    p.drawText(QRectF(kMargin, y, kWidth - 2 * kMargin, 13), Qt::AlignLeft, line);
    y += 13;
  }
  return y + 6;
}

double Steps(QPainter& p, const record::RunRecord& r, double y) {
  const double columns[] = {kMargin,       kMargin + 34,  kMargin + 84,  kMargin + 134,
                            kMargin + 176, kMargin + 236, kMargin + 306, kMargin + 356};
  const QString heads[] = {Tr("Step"),       Tr("Pattern"),    Tr("Expected"),  Tr("Read"),
                           Tr("Inputs 8…1"), Tr("Settle, ms"), Tr("Limit, ms"), Tr("Result")};
  p.setFont(Face(8, true));
  for (int i = 0; i < 8; ++i) p.drawText(QPointF(columns[i], y + 9), heads[i]);
  y += 12;
  p.setFont(Face(8));
  for (const record::StepResult& step : r.result.steps) {
    QString result = step.confirmed ? Tr("pass") : Tr("FAIL");
    for (int c = 0; c < protocol::kChannels; ++c) {
      const auto verdict = step.channels[c].verdict;
      if (verdict != record::ChannelVerdict::kPass && step.confirmed) {
        result = Tr("%1 on input %2").arg(Tr(record::Name(verdict))).arg(c + 1);
        break;
      }
    }
    const QString cells[] = {
        QString::number(step.index),
        Hex(step.relays),
        Hex(step.expected),
        step.read ? Hex(*step.read) : "--",
        step.read ? Bits(*step.read) : "--",
        step.settle ? QString::number(step.settle->count() / 1000.0, 'f', 1) : "--",
        QString::number(r.setup.limits.settle.count()),
        result};
    for (int i = 0; i < 8; ++i) p.drawText(QPointF(columns[i], y + 9), cells[i]);
    y += 11;
  }
  return y + 10;
}

void Matrix(QPainter& p, const record::RunRecord& r, double x, double y) {
  p.setFont(Face(9, true));
  p.drawText(QPointF(x, y), Tr("Relay → input"));
  const auto matrix = record::MatrixOf(r.result.steps);
  p.setFont(Face(7));
  y += 8;
  if (!matrix) {
    p.drawText(QPointF(x, y + 12), r.setup.patterns == record::PatternSet::kQuick
                                       ? Tr("(the full pattern set only)")
                                       : Tr("(the run ended before every relay's step)"));
    return;
  }
  std::array<bool, protocol::kChannels> known;
  known.fill(true);
  const double side = 8 * 16 + 13;
  DrawMatrix(p, QRectF(x, y, side, side), *matrix, known, Qt::black);
  // The legend: what each cell's colour says.
  DrawMatrixLegend(p, QPointF(x, y + side + 6), {Tr("read 1"), Tr("read 0"), Tr("not as expected")},
                   Qt::black);
}

void Chart(QPainter& p, const record::RunRecord& r, double x, double y) {
  p.setFont(Face(9, true));
  p.drawText(QPointF(x, y), Tr("Slowest settle per input, ms"));
  p.setFont(Face(7));
  DrawSettleBars(p, QRectF(x, y + 10, 220, 8 * 16), record::SlowestSettle(r.result.steps),
                 r.setup.limits, "", Qt::black);
  p.drawText(QRectF(x, y + 14 + 8 * 16, 260, 30), Qt::AlignLeft | Qt::TextWordWrap,
             Tr("dark: the earliest each input settled; pale: on to the reply; amber: past "
                "%1 % of the limit (dashed)")
                 .arg(r.setup.limits.marginal_percent));
}

// Where the inspector signs the page.
void Signature(QPainter& p, double y) {
  p.setFont(Face(9));
  const double third = (kWidth - 2 * kMargin) / 3;
  const QString fields[] = {Tr("Inspector"), Tr("Signature"), Tr("Date")};
  for (int i = 0; i < 3; ++i) {
    const double x = kMargin + i * third;
    p.drawText(QPointF(x, y), fields[i]);
    p.drawLine(QPointF(x + 60, y + 2), QPointF(x + third - 12, y + 2));
  }
}

}  // namespace

bool DrawUnitPage(const record::RunRecord& record, QPaintDevice& device,
                  const PageHeading& heading) {
  QPainter p;
  if (!p.begin(&device)) return false;
  p.setRenderHint(QPainter::Antialiasing);
  p.setWindow(0, 0, static_cast<int>(kWidth), static_cast<int>(kHeight));
  p.setViewport(0, 0, device.width(), device.height());
  double y = kMargin;
  y = Header(p, record, heading, y);
  y = Banner(p, record, y);
  y = Steps(p, record, y);
  Matrix(p, record, kMargin, y + 10);
  Chart(p, record, kMargin + 220, y + 10);
  Signature(p, kHeight - kMargin - 30);
  p.setFont(Face(7));
  p.drawText(QRectF(kMargin, kHeight - kMargin, kWidth - 2 * kMargin, 12), Qt::AlignLeft,
             Tr("record %1").arg(record.id));
  p.drawText(QRectF(kMargin, kHeight - kMargin, kWidth - 2 * kMargin, 12), Qt::AlignRight,
             Tr("end of report"));
  return p.end();
}

Expected<QByteArray> UnitPagePdf(const record::RunRecord& record, const PageHeading& heading) {
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle("kovit-production-test " + QString::fromStdString(record.alarm_serial) + " + " +
                 QString::fromStdString(record.relay_serial));
    pdf.setCreator("kovit-production-test");
    if (!DrawUnitPage(record, pdf, heading)) {
      return Error{"cannot draw the page of run " + record.id};
    }
  }
  if (bytes.isEmpty()) return Error{"cannot draw the page of run " + record.id};
  return bytes;
}

}  // namespace kovit::page
