/*
 * Maps a path and its query to one Route by trying fixed paths and prefixes in turn. Both are
 * split while still percent-encoded and the pieces decoded afterwards, so an encoded separator
 * stays part of its value. Text that cannot be decoded or a value the route refuses gives
 * BadTarget, while a path that names nothing gives NotFound.
 */
#include "board/routes.h"

#include <QList>
#include <QStringDecoder>
#include <QUrl>
#include <optional>

#include "board/report_kinds.h"

namespace kovit::board {

namespace {

// Percent-decoded, and only as UTF-8 text without control characters: anything else is no
// serial, no day and no name of the line's.
std::optional<QString> Decoded(const QByteArray& encoded, bool plus_is_space) {
  QByteArray bytes = encoded;
  // Before the decoding, or a plus sent as %2B would turn into a space too: "A+B%2BC" becomes "A
  // B+C".
  if (plus_is_space) bytes.replace('+', ' ');
  bytes = QByteArray::fromPercentEncoding(bytes);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  if (utf8.hasError()) return std::nullopt;
  for (const QChar c : text) {
    if (c.category() == QChar::Other_Control) return std::nullopt;
  }
  return text;
}

// The query's values by name; the first of a name counts.
struct Query {
  QList<QPair<QByteArray, QByteArray>> items;
  std::optional<QByteArray> Value(const QByteArray& name) const {
    for (const auto& [key, value] : items) {
      if (key == name) return value;
    }
    return std::nullopt;
  }
};
Query Parsed(const QByteArray& query) {
  Query out;
  for (const QByteArray& item : query.split('&')) {
    if (item.isEmpty()) continue;
    // Only the first equals sign splits: "by=a=b" is the name "by" with the value "a=b". An item
    // without one is a name with an empty value.
    const qsizetype equals = item.indexOf('=');
    out.items.append({item.left(equals < 0 ? item.size() : equals),
                      equals < 0 ? QByteArray() : item.mid(equals + 1)});
  }
  return out;
}

}  // namespace

Route RouteOf(const QByteArray& path, const QByteArray& query, const QDate& today) {
  const Query asked = Parsed(query);
  if (path == "/") return LineRoute{};
  if (path == "/unit") {
    const auto given = asked.Value("serial");
    const auto serial = Decoded(given.value_or(QByteArray()), true);
    if (!serial) return BadTarget{"The serial number is not text."};
    const QString trimmed = serial->trimmed();
    // A missing, empty or blank serial leads back to the line's page.
    if (trimmed.isEmpty()) return LineRoute{};
    return SearchRoute{trimmed};
  }
  if (path.startsWith("/unit/")) {
    // One segment: a serial with a slash in it comes encoded (%2F).
    const QByteArray segment = path.mid(6);
    if (segment.isEmpty() || segment.contains('/')) return NotFound{};
    const auto serial = Decoded(segment, false);
    if (!serial) return BadTarget{"The serial number is not text."};
    // Measured after decoding, so %2F counts as one character, not three.
    if (serial->size() > kLongestSerial) return NotFound{};
    return UnitRoute{*serial};
  }
  if (path.startsWith("/report/")) {
    const QString kind = QString::fromLatin1(path.mid(8));
    const ReportKind* known = ReportKindNamed(kind);
    if (!known) return NotFound{};
    ReportRoute route{kind, today, today, {}};
    for (const auto& [name, field] : {std::pair{"since", &route.since}, {"until", &route.until}}) {
      const auto given = asked.Value(name);
      // An empty value, as a form's blank field sends, keeps today.
      if (!given || given->isEmpty()) continue;
      const auto text = Decoded(*given, true);
      const QDate day = text ? QDate::fromString(*text, Qt::ISODate) : QDate();
      if (!day.isValid()) return BadTarget{"A day is written yyyy-mm-dd."};
      *field = day;
    }
    // Dropped only after parsing, so a malformed day is refused even for a report without a
    // period.
    if (!known->period) route.since = route.until = today;
    // A since after today with no until ends here, as until is still today.
    if (route.since > route.until) return BadTarget{"The period ends before it begins."};
    if (const auto by = asked.Value("by"); by && !by->isEmpty()) {
      const auto text = Decoded(*by, true);
      if (!text || !known->groupings.contains(*text)) {
        return BadTarget{"This report is not grouped so."};
      }
      route.by = *text;
    }
    return route;
  }
  return NotFound{};
}

QByteArray UnitPath(const QString& serial) {
  // A slash is encoded too: "A/B" gives "/unit/A%2FB", which RouteOf reads back as one segment.
  return "/unit/" + QUrl::toPercentEncoding(serial);
}

}  // namespace kovit::board
