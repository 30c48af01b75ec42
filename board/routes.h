#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <variant>

// Which page a request asks for, from its target as it came (percent-encoded): a pure rule,
// so that every target an attacker can write is a row of its test. Nothing here touches a
// file: a "../" is only text that names no route.
namespace kovit::board {

// "/": the line now.
struct LineRoute {};
// "/unit/SERIAL": every run of one unit.
struct UnitRoute {
  QString serial;
};
// "/unit?serial=SERIAL", the search box's: answered with the way to the unit's page.
struct SearchRoute {
  QString serial;
};
// "/report/KIND?since=yyyy-mm-dd&until=yyyy-mm-dd&by=GROUP": one of the command line's
// reports as a page, for the period chosen (today, the board's, by default).
struct ReportRoute {
  QString kind;
  QDate since;
  QDate until;
  QString by;  // empty: the report's own grouping
};
struct NotFound {};
// The target decodes to no text (invalid UTF-8, a control character) or a value is not one
// the route takes (a day that is no day, a period backwards): why, in English.
struct BadTarget {
  const char* why;
};
using Route = std::variant<LineRoute, UnitRoute, SearchRoute, ReportRoute, NotFound, BadTarget>;

// The longest serial a unit has in the store (VARCHAR(64)): a longer one names no unit.
inline constexpr int kLongestSerial = 64;

Route RouteOf(const QByteArray& path, const QByteArray& query, const QDate& today);

// The path of a unit's page, its serial percent-encoded.
QByteArray UnitPath(const QString& serial);

}  // namespace kovit::board
