/*
 * Turns a report route into a page: the report library makes and prints the document, and
 * FramedReport wraps it using the route's values and the kind's groupings.
 */
#include "board/report_pages.h"

#include "board/board_pages.h"
#include "board/report_kinds.h"
#include "report/kinds.h"
#include "report/rendering.h"

namespace kovit::board {

Expected<QByteArray> ReportPage(store::ResultsStore& store, const ReportRoute& route) {
  const report::Kind* kind = report::KindNamed(route.kind);
  const ReportKind* shown = ReportKindNamed(route.kind);
  // The kind must be in both lists: one makes the document, the other tells the frame its
  // groupings and whether it has a period.
  if (!kind || !shown) return Error{"no report " + route.kind};
  report::Request request;
  request.since = route.since;
  request.until = route.until;
  if (!route.by.isEmpty()) request.by = store::YieldByNamed(route.by);
  // As the command line's page is: every table, every chart.
  request.all = kind->all;
  request.charts = true;
  const auto document = kind->make(store, request);
  if (!document) return document.error();
  return FramedReport(
      report::Printed(*document, report::ReportFormat::kHtml),
      {route.kind, route.since.toString(Qt::ISODate), route.until.toString(Qt::ISODate), route.by,
       shown->groupings, shown->period});
}

}  // namespace kovit::board
