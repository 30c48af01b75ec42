// Which page each target names, as a table: the board's pages, and what an attacker writes.
#include <gtest/gtest.h>

#include "board/routes.h"

namespace kovit::board {
namespace {

// Checks RouteOf against a table of paths and queries, and UnitPath against RouteOf. Shown
// flattens whichever route comes back into one string, so a row states the kind of page and its
// fields together, and a mismatch prints readably.
struct Case {
  std::string path;
  const char* query;
  std::string expect;  // the route as Shown says it
};

// Whatever matches none of the tested alternatives comes out as "not found". A report's `by` is
// last, after a space, so an ungrouped report ends in that space and the rows expecting one must
// keep it.
std::string Shown(const Route& route) {
  if (std::holds_alternative<LineRoute>(route)) return "line";
  if (const auto* unit = std::get_if<UnitRoute>(&route))
    return "unit " + unit->serial.toStdString();
  if (const auto* search = std::get_if<SearchRoute>(&route)) {
    return "search " + search->serial.toStdString();
  }
  if (const auto* report = std::get_if<ReportRoute>(&route)) {
    return "report " + report->kind.toStdString() + " " +
           report->since.toString(Qt::ISODate).toStdString() + " " +
           report->until.toString(Qt::ISODate).toStdString() + " " + report->by.toStdString();
  }
  if (const auto* bad = std::get_if<BadTarget>(&route)) return std::string("bad: ") + bad->why;
  return "not found";
}

TEST(Routes, EachTargetNamesOnePageOrNone) {
  // A fixed day keeps the rows steady: a yield report with no query must run from 2027-01-05 to
  // 2027-01-05.
  const QDate today(2027, 1, 5);
  // Slashes count before decoding: "..%2F..%2Fetc%2Fpasswd" is one odd serial, while the same path
  // with plain slashes names no page.
  const std::vector<Case> cases{
      {"/", "", "line"},
      {"/unit/KV1-0001", "", "unit KV1-0001"},
      {"/unit/%3Cscript%3E", "", "unit <script>"},
      {"/unit/x%27%3B%20DROP%20TABLE%20runs%3B--", "", "unit x'; DROP TABLE runs;--"},
      {"/unit/%D0%9A%D0%921", "", "unit КВ1"},
      {"/unit/..%2F..%2Fetc%2Fpasswd", "", "unit ../../etc/passwd"},
      {"/unit/../../etc/passwd", "", "not found"},
      {"/../etc/passwd", "", "not found"},
      {"/etc/passwd", "", "not found"},
      {"/unit/", "", "not found"},
      {"/unit/%FF%FE", "", "bad: The serial number is not text."},
      {"/unit/%C0%AF", "", "bad: The serial number is not text."},  // an overlong '/'
      {"/unit/a%00b", "", "bad: The serial number is not text."},
      {"/%FF", "", "not found"},
      {"/unit/" + std::string(65, 'A'), "", "not found"},
      {"/unit", "serial=KV1+0001", "search KV1 0001"},
      {"/unit", "serial=%20%20", "line"},
      {"/unit", "serial=%FF", "bad: The serial number is not text."},
      {"/report/yield", "", "report yield 2027-01-05 2027-01-05 "},
      {"/report/yield", "since=2026-12-01&until=2026-12-31&by=jig",
       "report yield 2026-12-01 2026-12-31 jig"},
      {"/report/yield", "since=2026-12-31&until=2026-12-01",
       "bad: The period ends before it begins."},
      {"/report/yield", "since=yesterday", "bad: A day is written yyyy-mm-dd."},
      {"/report/yield", "by=%27%3B--", "bad: This report is not grouped so."},
      {"/report/channels", "by=lot", "report channels 2027-01-05 2027-01-05 lot"},
      {"/report/channels", "by=operator", "bad: This report is not grouped so."},
      {"/report/stations", "since=2026-01-01", "report stations 2027-01-05 2027-01-05 "},
      {"/report/history", "", "not found"},
      {"/report/../etc", "", "not found"},
  };
  for (const Case& c : cases) {
    // A failure is labelled with the path alone; rows that share one, such as /report/yield, are
    // told apart by the expected text.
    EXPECT_EQ(Shown(RouteOf(QByteArray(c.path.c_str()), c.query, today)), c.expect) << c.path;
  }
}

TEST(Routes, AUnitsPathCarriesItsSerialEncoded) {
  EXPECT_EQ(UnitPath("KV1 <0001>/\"x\""), "/unit/KV1%20%3C0001%3E%2F%22x%22");
  // The round trip needs the slash encoded as %2F: left plain, it would split the serial into two
  // path segments.
  EXPECT_EQ(Shown(RouteOf(UnitPath("КВ/1"), "", QDate(2027, 1, 5))), "unit КВ/1");
}

}  // namespace
}  // namespace kovit::board
