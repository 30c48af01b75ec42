#include "page/fitted_text.h"

#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>

namespace kovit::page {

namespace {

// Room left for rounding: a text that fits to within this still fits.
constexpr double kSlack = 0.01;

QFontMetricsF MetricsOf(const QPainter& p) {
  return QFontMetricsF(p.font(), p.device());
}

QSizeF Needed(const QFontMetricsF& metrics, double width, int flags, const QString& text) {
  return metrics.boundingRect(QRectF(0, 0, width, 1e6), flags, text).size();
}

bool Fits(const QFontMetricsF& metrics, const QSizeF& room, int flags, const QString& text) {
  const QSizeF needed = Needed(metrics, room.width(), flags, text);
  return needed.width() <= room.width() + kSlack && needed.height() <= room.height() + kSlack;
}

// A word wider than the box breaks where it must rather than run past the box.
int WrapFlags(const QFontMetricsF& metrics, double width, int flags, const QString& text) {
  if ((flags & Qt::TextWordWrap) && Needed(metrics, width, flags, text).width() > width + kSlack)
    return flags | Qt::TextWrapAnywhere;
  return flags;
}

// The longest head of `text` that fits with "…" after it; empty when not even that does.
QString Elided(const QFontMetricsF& metrics, const QSizeF& room, int flags, const QString& text) {
  const auto shortened = [&](qsizetype length) {
    // Never half a character: a surrogate pair stays whole or goes.
    if (length > 0 && text.at(length - 1).isHighSurrogate()) --length;
    return text.left(length).trimmed() + QChar(0x2026);
  };
  qsizetype fits = -1;
  qsizetype low = 0;
  qsizetype high = text.size() - 1;
  while (low <= high) {
    const qsizetype middle = (low + high) / 2;
    if (Fits(metrics, room, flags, shortened(middle))) {
      fits = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return fits < 0 ? QString() : shortened(fits);
}

}  // namespace

void DrawFitted(QPainter& p, const QRectF& box, int flags, const QString& text,
                const TextObserver& observe) {
  const QFontMetricsF metrics = MetricsOf(p);
  flags = WrapFlags(metrics, box.width(), flags, text);
  const QString shown =
      Fits(metrics, box.size(), flags, text) ? text : Elided(metrics, box.size(), flags, text);
  if (shown.isEmpty()) return;
  p.drawText(box, flags, shown);
  if (observe) observe({box, shown, p.font(), flags});
}

double FittedHeight(const QPainter& p, double width, int flags, const QString& text, int lines) {
  const QFontMetricsF metrics = MetricsOf(p);
  flags = WrapFlags(metrics, width, flags, text);
  // `lines` lines laid out as a text's are, spacing and all.
  QStringList rows;
  for (int i = 0; i < lines; ++i) rows << "X";
  const double most = Needed(metrics, width, flags, rows.join('\n')).height();
  return std::min(Needed(metrics, width, flags, text).height(), most);
}

}  // namespace kovit::page
