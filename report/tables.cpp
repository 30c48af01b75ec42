/*
 * Turns raw values into the text of report cells; the functions share no state, and a string that
 * is no date comes back unchanged.
 */
#include "report/tables.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace kovit::report {

std::set<qsizetype> ColumnsFrom(qsizetype from, qsizetype to) {
  std::set<qsizetype> columns;
  // `to` is excluded: (2, 19) gives 2 to 18.
  for (qsizetype c = from; c < to; ++c) columns.insert(c);
  return columns;
}

QString ShareCell(std::optional<double> share) {
  if (!share) return {};
  // Six fixed places guarantee a point, which stops the zero stripping: 100 goes "100.000000",
  // "100.", "100".
  QString text = QString::number(*share, 'f', 6);
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith('.')) text.chop(1);
  return text;
}

QString DayInWords(const QString& iso_day) {
  const QDate day = QDate::fromString(iso_day, Qt::ISODate);
  return day.isValid() ? QLocale().toString(day, QLocale::ShortFormat) : iso_day;
}

QString TimeInWords(const QString& iso_time) {
  // Without an offset, the text is taken as local time.
  const QDateTime at = QDateTime::fromString(iso_time, Qt::ISODateWithMs);
  return at.isValid() ? QLocale().toString(at.toLocalTime(), QLocale::ShortFormat) : iso_time;
}

QString Tr(const char* text) {
  // `text` must not be null; an empty one skips the lookup.
  if (*text == 0) return {};
  return QCoreApplication::translate("kovit::report", text);
}

}  // namespace kovit::report
