// Each station's latest run and whether its jig is held; the suspect units.
#include "report/reports.h"

#include <QLocale>
#include <map>
#include <set>

#include "finish/jig_hold.h"
#include "page/run_words.h"
#include "page/svg_chart.h"

namespace kovit::report {

namespace {

// A station's latest run and the standing of the jig it ran on.
struct StationNow {
  store::StationLatest latest;
  finish::JigStanding jig;
};

// Each station's latest run: a station that went quiet shows by its date; a held jig by why.
ReportTable StationsTable(const std::vector<StationNow>& stations) {
  ReportTable table{"Stations",
                    "Each station's latest run, and whether the jig it ran on is held.",
                    {"station", "latest run started (UTC)", "run", "outcome", "day",
                     "runs that day", "jig", "jig held"},
                    {},
                    {5},
                    {}};
  table.key = {"station"};
  // A page's times are its reader's, in the page's one form of dates.
  table.header_in_words = table.header;
  table.header_in_words[1] = "latest run started";
  for (const StationNow& now : stations) {
    const store::StationLatest& s = now.latest;
    const auto& hold = now.jig.hold;
    QStringList row{s.station,
                    s.started_utc,
                    s.run_id,
                    s.outcome,
                    s.day,
                    QString::number(s.runs_that_day),
                    s.jig,
                    hold ? QString("since %1: %2").arg(hold->at_utc, finish::HoldInWords(*hold))
                         : QString("no")};
    QStringList in_words = row;
    in_words[1] = TimeInWords(s.started_utc);
    in_words[4] = DayInWords(s.day);
    in_words.back() =
        hold ? Tr("since %1: %2").arg(TimeInWords(hold->at_utc), finish::HoldInWords(*hold))
             : Tr("no");
    table.rows.push_back(row);
    table.rows_in_words.push_back(in_words);
  }
  return table;
}

// The units whose FAIL was measured on a failing jig and that were not tested again since.
ReportTable SuspectsTable(const std::vector<store::SuspectToRetest>& suspects) {
  ReportTable table{
      "Suspect units to retest",
      "Units whose latest attempt FAILed on a jig that was failing: tested "
      "again once the jig is checked, not rejected.",
      {"serial", "side", "failed (local)", "station", "jig", "run", "why suspect", "hold"},
      {},
      {},
      {}};
  table.key = {"serial", "side"};
  table.first = {"failed (local)", "jig", "why suspect"};
  table.header_in_words = table.header;
  table.header_in_words[2] = "failed";
  for (const store::SuspectToRetest& s : suspects) {
    QStringList row{s.serial, store::SideName(s.side),     s.started_local, s.station, s.jig,
                    s.run_id, finish::HoldInWords(s.hold), s.hold.id};
    table.rows.push_back(row);
    row[2] = TimeInWords(s.started_local);
    table.rows_in_words.push_back(row);
  }
  return table;
}

}  // namespace

Expected<ReportDocument> StationsReport(store::ResultsStore& store, const Request&) {
  const auto stations = store.StationsLatest();
  if (!stations) return stations.error();
  std::vector<StationNow> now;
  for (const store::StationLatest& latest : *stations) {
    const auto standing = finish::JigStandingIn(store, latest.jig);
    if (!standing) return standing.error();
    now.push_back({latest, *standing});
  }
  return ReportDocument{Tr("Stations' latest runs"), {}, {StationsTable(now)}};
}

Expected<ReportDocument> SuspectsReport(store::ResultsStore& store, const Request&) {
  const auto suspects = store.SuspectsToRetest();
  if (!suspects) return suspects.error();
  return ReportDocument{Tr("Suspect units to retest"), {}, {SuspectsTable(*suspects)}};
}

}  // namespace kovit::report
