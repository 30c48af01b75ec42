#include "page/unit_page.h"

#include <QBuffer>
#include <QDateTime>
#include <QPainter>
#include <QPdfWriter>
#include <QTimeZone>

#include "page/drawings.h"
#include "record/matrix.h"

namespace kovit::page {

namespace {

using production::Outcome;

// The page is laid out in points on A4 (595 x 842), whatever the device's resolution.
constexpr double kWidth = 595;
constexpr double kHeight = 842;
constexpr double kMargin = 40;

QString Hex(std::uint8_t byte) {
  return QString("%1").arg(byte, 2, 16, QChar('0')).toUpper();
}

// The start in the station's own local time, wherever the page is made.
QString When(const production::RunResult& result) {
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

double Header(QPainter& p, const production::RunRecord& r, double y) {
  p.setFont(Face(15, true));
  p.drawText(QRectF(kMargin, y, kWidth - 2 * kMargin, 22), Qt::AlignLeft,
             "KOVIT alarm module + relay module: production test");
  y += 26;
  const auto& result = r.result;
  const double seconds = std::chrono::duration<double>(result.ended - result.started).count();
  const auto known = [&](production::KnownGood side) {
    return r.known_good == side ? QString("  (known good)") : QString();
  };
  const auto text = [](const std::string& value) { return QString::fromStdString(value); };
  const auto revision = [&](const std::string& rev) {
    return rev.empty() ? QString() : ", rev. " + text(rev);
  };
  std::vector<std::pair<QString, QString>> lines = {
      {"Alarm module",
       text(r.alarm_serial) + revision(r.alarm_revision) + known(production::KnownGood::kAlarm)},
      {"Relay module",
       text(r.relay_serial) + revision(r.relay_revision) + known(production::KnownGood::kRelay)},
  };
  if (!r.lot.empty()) lines.emplace_back("Lot / work order", text(r.lot));
  lines.emplace_back("Station / operator", text(r.station) + " / " + text(r.operator_name));
  if (!r.jig.empty()) lines.emplace_back("Jig", text(r.jig));
  lines.emplace_back("Started", When(result));
  lines.emplace_back(
      "Duration",
      QString("%1 s, pattern set %2").arg(seconds, 0, 'f', 2).arg(Name(r.setup.patterns)));
  lines.emplace_back(
      "Program", ("kovit-production-test " + text(r.program.version) + " " + text(r.program.commit))
                     .trimmed());
  p.setFont(Face(9));
  for (const auto& [label, value] : lines) {
    p.drawText(QRectF(kMargin, y, 120, 14), Qt::AlignLeft, label);
    p.drawText(QRectF(kMargin + 120, y, kWidth - 2 * kMargin - 120, 14), Qt::AlignLeft, value);
    y += 14;
  }
  return y + 8;
}

double Banner(QPainter& p, const production::RunRecord& r, double y) {
  const auto& result = r.result;
  const QRectF box(kMargin, y, kWidth - 2 * kMargin, 44);
  p.fillRect(box, OutcomeColour(result.outcome));
  p.setPen(Qt::white);
  p.setFont(Face(24, true));
  p.drawText(box.adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
             production::Name(result.outcome));
  p.setFont(Face(10));
  QString detail;
  if (result.error) {
    detail = QString::fromStdString(result.error->where + ": " + result.error->text);
  } else if (result.first_failing_step > 0) {
    detail = QString("first failing step: %1").arg(result.first_failing_step);
  }
  p.drawText(box.adjusted(150, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
             detail);
  p.setPen(Qt::black);
  y += 52;
  p.setFont(Face(9));
  for (const production::Fault& fault : result.faults) {
    p.drawText(QRectF(kMargin, y, kWidth - 2 * kMargin, 13), Qt::AlignLeft,
               QString::fromStdString(fault.text));
    y += 13;
  }
  if (!result.faults.empty()) {
    p.drawText(QRectF(kMargin, y, kWidth - 2 * kMargin, 13), Qt::AlignLeft,
               QString::fromStdString(production::FaultLocation(r.known_good)));
    y += 13;
  }
  return y + 6;
}

double Steps(QPainter& p, const production::RunRecord& r, double y) {
  const double columns[] = {kMargin,       kMargin + 40,  kMargin + 100, kMargin + 160,
                            kMargin + 220, kMargin + 300, kMargin + 370};
  const char* heads[] = {"Step",       "Pattern",   "Expected", "Read",
                         "Settle, ms", "Limit, ms", "Result"};
  p.setFont(Face(8, true));
  for (int i = 0; i < 7; ++i) p.drawText(QPointF(columns[i], y + 9), heads[i]);
  y += 12;
  p.setFont(Face(8));
  for (const production::StepResult& step : r.result.steps) {
    QString result = step.confirmed ? "pass" : "FAIL";
    for (int c = 0; c < protocol::kChannels; ++c) {
      const auto verdict = step.channels[c].verdict;
      if (verdict != production::ChannelVerdict::kPass && step.confirmed) {
        result = QString("%1 on input %2").arg(production::Name(verdict)).arg(c + 1);
        break;
      }
    }
    const QString cells[] = {
        QString::number(step.index),
        Hex(step.relays),
        Hex(step.expected),
        step.read ? Hex(*step.read) : "--",
        step.settle ? QString::number(step.settle->count() / 1000.0, 'f', 1) : "--",
        QString::number(r.setup.limits.settle.count()),
        result};
    for (int i = 0; i < 7; ++i) p.drawText(QPointF(columns[i], y + 9), cells[i]);
    y += 11;
  }
  return y + 10;
}

void Matrix(QPainter& p, const production::RunRecord& r, double x, double y) {
  p.setFont(Face(9, true));
  p.drawText(QPointF(x, y), "Relay \u2192 input");
  const auto matrix = production::MatrixOf(r.result.steps);
  p.setFont(Face(7));
  y += 8;
  if (!matrix) {
    p.drawText(QPointF(x, y + 12), "(the full pattern set only)");
    return;
  }
  std::array<bool, protocol::kChannels> known;
  known.fill(true);
  DrawMatrix(p, QRectF(x, y, 8 * 16 + 13, 8 * 16 + 13), *matrix, known, Qt::black);
}

void Chart(QPainter& p, const production::RunRecord& r, double x, double y) {
  p.setFont(Face(9, true));
  p.drawText(QPointF(x, y), "Slowest settle per input, ms");
  p.setFont(Face(7));
  DrawSettleBars(p, QRectF(x, y + 10, 220, 8 * 16), production::SlowestSettle(r.result.steps),
                 r.setup.limits, "", Qt::black);
}

}  // namespace

bool DrawUnitPage(const production::RunRecord& record, QPaintDevice& device) {
  QPainter p;
  if (!p.begin(&device)) return false;
  p.setRenderHint(QPainter::Antialiasing);
  p.setWindow(0, 0, static_cast<int>(kWidth), static_cast<int>(kHeight));
  p.setViewport(0, 0, device.width(), device.height());
  double y = kMargin;
  y = Header(p, record, y);
  y = Banner(p, record, y);
  y = Steps(p, record, y);
  Matrix(p, record, kMargin, y + 10);
  Chart(p, record, kMargin + 220, y + 10);
  p.setFont(Face(7));
  p.drawText(QRectF(kMargin, kHeight - kMargin, kWidth - 2 * kMargin, 12), Qt::AlignLeft,
             "record " + record.id);
  p.drawText(QRectF(kMargin, kHeight - kMargin, kWidth - 2 * kMargin, 12), Qt::AlignRight,
             "end of report");
  return p.end();
}

Expected<QByteArray> UnitPagePdf(const production::RunRecord& record) {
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
    if (!DrawUnitPage(record, pdf)) return Error{"cannot draw the page of run " + record.id};
  }
  if (bytes.isEmpty()) return Error{"cannot draw the page of run " + record.id};
  return bytes;
}

}  // namespace kovit::page
