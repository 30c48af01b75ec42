#include "page/unit_page.h"

#include <QBuffer>
#include <QDateTime>
#include <QPainter>
#include <QPdfWriter>
#include <QTimeZone>

#include "record/matrix.h"

namespace kovit::page {

namespace {

using production::Outcome;

// The page is laid out in points on A4 (595 x 842), whatever the device's resolution.
constexpr double kWidth = 595;
constexpr double kHeight = 842;
constexpr double kMargin = 40;

QColor OutcomeColour(Outcome outcome) {
  switch (outcome) {
    case Outcome::kPass:
      return QColor(0, 150, 60);
    case Outcome::kFail:
      return QColor(200, 30, 30);
    case Outcome::kError:
      return QColor(220, 140, 0);
    case Outcome::kAborted:
      return QColor(110, 110, 110);
  }
  return Qt::black;
}

QString Hex(std::uint8_t byte) {
  return QString("%1").arg(byte, 2, 16, QChar('0')).toUpper();
}

QString When(std::chrono::system_clock::time_point at) {
  const QDateTime local =
      QDateTime::fromMSecsSinceEpoch(
          std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count(),
          QTimeZone::utc())
          .toLocalTime();
  return local.toString("yyyy-MM-dd HH:mm:ss") + " " + local.timeZoneAbbreviation() + " (" +
         QString::fromUtf8(QTimeZone::systemTimeZoneId()) + ")";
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
  const QString lines[][2] = {
      {"Alarm module",
       QString::fromStdString(r.alarm_serial) + known(production::KnownGood::kAlarm)},
      {"Relay module",
       QString::fromStdString(r.relay_serial) + known(production::KnownGood::kRelay)},
      {"Station / operator",
       QString::fromStdString(r.station) + " / " + QString::fromStdString(r.operator_name)},
      {"Started", When(result.started)},
      {"Duration",
       QString("%1 s, pattern set %2").arg(seconds, 0, 'f', 2).arg(Name(r.setup.patterns))},
      {"Program", "kovit-production-test " + QString::fromStdString(r.program.version)},
  };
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
  constexpr double kCell = 16;
  y += 8;
  if (!matrix) {
    p.drawText(QPointF(x, y + 12), "(the full pattern set only)");
    return;
  }
  for (int i = 0; i < protocol::kChannels; ++i) {
    p.drawText(QRectF(x + 14 + i * kCell, y, kCell, 10), Qt::AlignCenter, QString::number(i + 1));
    p.drawText(QRectF(x, y + 10 + i * kCell, 12, kCell), Qt::AlignCenter, QString::number(i + 1));
  }
  for (int relay = 0; relay < protocol::kChannels; ++relay) {
    for (int input = 0; input < protocol::kChannels; ++input) {
      const auto& cell = (*matrix)[relay][input];
      const QRectF box(x + 14 + input * kCell, y + 10 + relay * kCell, kCell - 2, kCell - 2);
      p.fillRect(box, cell.read ? QColor(40, 40, 40) : QColor(235, 235, 235));
      if (cell.Faulty()) {
        p.setPen(QPen(QColor(200, 30, 30), 2));
        p.drawRect(box);
        p.setPen(Qt::black);
      }
    }
  }
}

void Chart(QPainter& p, const production::RunRecord& r, double x, double y) {
  p.setFont(Face(9, true));
  p.drawText(QPointF(x, y), "Slowest settle per input, ms");
  const auto slowest = production::SlowestSettle(r.result.steps);
  const double limit = static_cast<double>(r.setup.limits.settle.count());
  double top = limit;
  for (const auto& settle : slowest) {
    if (settle) top = std::max(top, settle->count() / 1000.0);
  }
  constexpr double kBarWidth = 140;
  p.setFont(Face(7));
  for (int c = 0; c < protocol::kChannels; ++c) {
    const double row = y + 10 + c * 16;
    p.drawText(QRectF(x, row, 12, 12), Qt::AlignCenter, QString::number(c + 1));
    if (!slowest[c]) {
      p.drawText(QPointF(x + 16, row + 9), "--");
      continue;
    }
    const double ms = slowest[c]->count() / 1000.0;
    p.fillRect(QRectF(x + 16, row + 1, kBarWidth * ms / top, 10),
               ms > limit ? QColor(200, 30, 30) : QColor(60, 110, 190));
    p.drawText(QPointF(x + 20 + kBarWidth, row + 9), QString::number(ms, 'f', 1));
  }
  const double limit_x = x + 16 + kBarWidth * limit / top;
  p.setPen(QPen(Qt::black, 0.5, Qt::DashLine));
  p.drawLine(QPointF(limit_x, y + 8), QPointF(limit_x, y + 10 + 8 * 16));
  p.setPen(Qt::black);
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
