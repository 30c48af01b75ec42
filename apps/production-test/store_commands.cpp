// The line's questions answered from the results store, and stations' records loaded in.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "apps/production-test/capability_table.h"
#include "apps/production-test/command_line.h"
#include "apps/production-test/drift_table.h"
#include "apps/production-test/record_batches.h"
#include "apps/production-test/report_table.h"
#include "finish/jig_hold.h"
#include "finish/record_files.h"
#include "page/run_words.h"
#include "page/svg_chart.h"
#include "record/attempts.h"
#include "record/record_reader.h"
#include "store/results_store.h"
#include "store/sql.h"
#include "translations/translations.h"

namespace kovit::production::cli {

using namespace kovit::record;

namespace {

using store::ResultsStore;

}  // namespace

// `mode` turns the store's location into the way to open it, so each command states its need:
// Report() passes ForReading, Import() passes ForAdding.
Expected<std::unique_ptr<ResultsStore>> OpenStore(const CommandLine& line,
                                                  store::OpenMode (*mode)(const QString&)) {
  const QString where = line.parser.value(line.store);
  if (where.isEmpty()) return Error{"--store is needed"};
  return ResultsStore::Open(where, mode(where));
}

// Exit status 2 marks a store that failed, apart from the usage status that Usage() returns for a
// mistaken command line.
int StoreFailed(const Error& error) {
  std::fprintf(stderr, "%s: %s\n", kName, qPrintable(error.text));
  return 2;
}

namespace {

// A day from the command line, or today when none is given.
std::optional<QDate> Day(const CommandLine& line, const QCommandLineOption& option) {
  if (!line.parser.isSet(option)) return QDate::currentDate();
  const QDate day = QDate::fromString(line.parser.value(option), Qt::ISODate);
  if (!day.isValid()) return std::nullopt;
  return day;
}

// The end is left out: Columns(2, 5) is 2, 3 and 4.
std::set<qsizetype> Columns(qsizetype from, qsizetype to) {
  std::set<qsizetype> columns;
  for (qsizetype c = from; c < to; ++c) columns.insert(c);
  return columns;
}

// The first-pass yield of each day over every group, as bars: what a manager looks at first.
QString YieldChart(const std::vector<store::DayYield>& days) {
  std::map<QString, std::pair<int, int>> by_day;  // first passes, units
  for (const store::DayYield& d : days) {
    by_day[d.day].first += d.first_pass;
    by_day[d.day].second += d.units;
  }
  std::vector<page::ChartBar> bars;
  for (const auto& [day, counts] : by_day) {
    if (counts.second > 0) bars.push_back({DayInWords(day), double(counts.first) / counts.second});
  }
  return page::BarChartSvg(
      "yield-by-day",
      {Tr("First-pass yield by day"), Tr("day"), Tr("first-pass yield"), Tr("No unit was tested.")},
      bars, page::PercentOfOne(), 1.0, page::BarNames::kAlongAnAxis);
}

// The day's runs by outcome, then its units by their first attempt: first-pass (at the first
// attempt), second-pass (at the first or the second), final (at the latest), and the share of
// the units' attempts that ended in ERROR.
ReportTable YieldTable(const std::vector<store::DayYield>& days, store::YieldBy by) {
  ReportTable table{"Yield",
                    "Units by their first attempt; runs that were attempts by their outcome.",
                    {"day", store::Name(by), "runs", "pass", "fail", "error", "aborted", "units",
                     "first pass", "first-pass yield", "suspect units",
                     "first-pass yield without suspects", "second pass", "second-pass yield",
                     "final pass", "final yield", "attempts", "error attempts", "error rate"},
                    {},
                    Columns(2, 19),
                    {YieldChart(days)}};
  table.shares = {9, 11, 13, 15, 18};
  table.key = {"day", store::Name(by)};
  table.first = {"first-pass yield",  "first-pass yield without suspects",
                 "second-pass yield", "final yield",
                 "error rate",        "units"};
  for (const store::DayYield& d : days) {
    table.rows.push_back(
        {d.day, d.group, QString::number(d.Runs()), QString::number(d.passes),
         QString::number(d.fails), QString::number(d.errors), QString::number(d.aborted),
         QString::number(d.units), QString::number(d.first_pass), ShareCell(d.FirstPassYield()),
         QString::number(d.suspect_units), ShareCell(d.FirstPassYieldWithoutSuspects()),
         QString::number(d.second_pass), ShareCell(d.SecondPassYield()),
         QString::number(d.final_pass), ShareCell(d.FinalYield()), QString::number(d.attempts),
         QString::number(d.error_attempts), ShareCell(d.ErrorRate())});
    table.rows_in_words.push_back(table.rows.back());
    table.rows_in_words.back()[0] = DayInWords(d.day);
  }
  return table;
}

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

// The faults' Pareto: which kind on which channel (of which jig or lot) makes most of them,
// and how much of all of them the ones above it make together.
ReportTable FaultsTable(const std::vector<store::FaultCount>& faults,
                        std::optional<store::YieldBy> by) {
  QStringList header{"fault", "channel", "count", "share", "cumulative share"};
  if (by) header.prepend(store::Name(*by));
  const qsizetype first_number = by ? 3 : 2;
  ReportTable table{"Faults by kind and channel",
                    "The faults of the attempts, the most frequent first; a bridge or a swap "
                    "counts on both of its channels.",
                    header,
                    {},
                    Columns(first_number, first_number + 1),
                    {}};
  table.shares = {first_number + 1, first_number + 2};
  table.key = {"fault", "channel"};
  if (by) table.key.prepend(store::Name(*by));
  int whole = 0;
  for (const store::FaultCount& fault : faults) whole += fault.count;
  int sum = 0;
  std::vector<page::ChartBar> bars;
  for (const store::FaultCount& fault : faults) {
    sum += fault.count;
    QStringList row{fault.kind, QString::number(fault.channel), QString::number(fault.count),
                    ShareCell(double(fault.count) / whole), ShareCell(double(sum) / whole)};
    const auto kind = record::Named<record::FaultKind>(fault.kind.toStdString());
    const QString kind_in_words = kind ? page::FaultKindInWords(*kind) : fault.kind;
    QStringList in_words = row;
    in_words[0] = kind_in_words;
    if (by) {
      row.prepend(fault.group);
      in_words.prepend(fault.group);
    }
    table.rows.push_back(row);
    table.rows_in_words.push_back(in_words);
    // The channel first: a kind's long name is what a label's room cuts.
    bars.push_back({Tr("channel %1: %2").arg(fault.channel).arg(kind_in_words), double(fault.count),
                    by ? (fault.group.isEmpty() ? QString("—") : fault.group) : QString()});
  }
  if (!bars.empty()) {
    table.charts.push_back(page::ParetoSvg(
        "faults-pareto", {Tr("Faults by kind and channel"), {}, Tr("faults"), Tr("No fault.")},
        bars, Tr("the rest")));
  }
  return table;
}

// A channel's marginal passes, once a run: its relay or the jig wearing.
ReportTable MarginalTable(const std::vector<store::ChannelMarginal>& channels) {
  ReportTable table{"Marginal passes by channel",
                    "The attempts in which a channel passed marked marginal.",
                    {"channel", "runs marked marginal"},
                    {},
                    {1},
                    {}};
  table.key = {"channel"};
  std::vector<page::ChartBar> bars;
  for (const store::ChannelMarginal& row : channels) {
    table.rows.push_back({QString::number(row.channel), QString::number(row.runs)});
    bars.push_back({Tr("channel %1").arg(row.channel), double(row.runs)});
  }
  if (!bars.empty()) {
    table.charts.push_back(page::BarChartSvg("marginal-by-channel",
                                             {Tr("Marginal passes by channel"), Tr("channel"),
                                              Tr("runs"), Tr("No channel passed marginal.")},
                                             bars, page::Plain()));
  }
  return table;
}

ReportTable RetestsTable(const std::vector<store::StationCount>& stations) {
  ReportTable table{"Retests that passed with no fault found",
                    "Passing attempts right after a failed attempt at the same unit, by the "
                    "station of the pass.",
                    {"station", "retests passed"},
                    {},
                    {1},
                    {}};
  table.key = {"station"};
  std::vector<page::ChartBar> bars;
  for (const store::StationCount& s : stations) {
    table.rows.push_back({s.station, QString::number(s.count)});
    bars.push_back({s.station, double(s.count)});
  }
  if (!bars.empty()) {
    table.charts.push_back(
        page::BarChartSvg("retests-by-station",
                          {Tr("Retests that passed with no fault found"), Tr("station"),
                           Tr("retests"), Tr("No retest passed after a failure.")},
                          bars, page::Plain()));
  }
  return table;
}

// A unit's runs, each marked when a module of it was the known-good one or the run was the
// reference pair's, and whether it was an attempt at the unit asked about: what the repair
// limit counts.
ReportTable HistoryTable(const std::vector<store::RunSummary>& runs, const QString& serial) {
  ReportTable table{"History",
                    "The unit's runs, newest first.",
                    {"started", "outcome", "alarm", "relay", "station", "run", "known good",
                     "reference", "attempt"},
                    {},
                    {},
                    {}};
  table.key = {"started"};
  const auto yes_no = [](bool yes) { return QString(yes ? "yes" : "no"); };
  for (const store::RunSummary& run : runs) {
    const auto side = store::SideOf(run, serial);
    table.rows.push_back({run.started_local, run.outcome, run.alarm_serial, run.relay_serial,
                          run.station, run.id, Name(run.facts.known_good),
                          yes_no(run.facts.reference),
                          yes_no(side && IsAttempt(run.facts, *side))});
    table.rows_in_words.push_back(table.rows.back());
    table.rows_in_words.back()[0] = TimeInWords(run.started_local);
  }
  return table;
}

// Each report's tables by the names --table takes, in the order the report gives them: the
// first is the main one, the one a CSV holds when no table is named.
struct ReportKind {
  const char* kind;
  struct Table {
    const char* name;
    const char* what;  // as --help says it
  };
  std::vector<Table> tables;
};
const std::vector<ReportKind>& ReportKinds() {
  static const std::vector<ReportKind> kinds{
      {"yield", {{"yield", ""}}},
      {"channels",
       {{"faults", "the faults' Pareto"},
        {"marginal", "the marginal passes"},
        {"retests", "the retests that found no fault"}}},
      {"history", {{"history", ""}}},
      {"stations", {{"stations", ""}}},
      {"capability", {{"capability", ""}}},
      {"drift",
       {{"warnings", "the warnings in force"}, {"breaks", "every rule broken, as --all gives"}}},
      {"suspects", {{"suspects", ""}}},
  };
  return kinds;
}

QString Listed(const std::vector<QString>& names) {
  QString out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    out += i == 0 ? "" : i + 1 == names.size() ? " or " : ", ";
    out += names[i];
  }
  return out;
}

int Write(const QByteArray& bytes) {
#ifdef _WIN32
  // Bytes as they are: CR LF stays CR LF, never CR CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  // The flush is part of the check: output may sit in the buffer, so a full disk or closed pipe
  // may show only here. Without it a cut-off report could still exit with 0.
  if (std::fwrite(bytes.constData(), 1, bytes.size(), stdout) != std::size_t(bytes.size()) ||
      std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write the report: %s\n", kName, std::strerror(errno));
    return 2;
  }
  return 0;
}

}  // namespace

QString TablesInWords() {
  QStringList kinds;
  for (const ReportKind& report : ReportKinds()) {
    if (report.tables.size() < 2) continue;
    std::vector<QString> names;
    for (const ReportKind::Table& table : report.tables) {
      names.push_back(
          QString("%1 (%2%3)").arg(table.name, table.what, names.empty() ? ", the default" : ""));
    }
    kinds << QString("--report %1: %2").arg(report.kind, Listed(names));
  }
  return "One table of the report, by name. " + kinds.join("; ") +
         ". A CSV holds one table, the report's first unless this names another; text and html "
         "hold them all unless it does.";
}

int Report(const CommandLine& line) {
  const QString kind = line.parser.value(line.report);
  const auto known = std::find_if(ReportKinds().begin(), ReportKinds().end(),
                                  [&kind](const ReportKind& k) { return kind == k.kind; });
  if (known == ReportKinds().end()) {
    std::vector<QString> kinds;
    for (const ReportKind& k : ReportKinds()) kinds.emplace_back(k.kind);
    return Usage("--report takes " + Listed(kinds) + ", not '" + kind + "'");
  }
  if (line.parser.isSet(line.all) && kind != "drift") {
    return Usage("--all goes with --report drift");
  }
  std::optional<std::size_t> table;
  if (line.parser.isSet(line.table)) {
    const QString name = line.parser.value(line.table);
    const auto named =
        std::find_if(known->tables.begin(), known->tables.end(),
                     [&name](const ReportKind::Table& table) { return name == table.name; });
    if (named == known->tables.end()) {
      std::vector<QString> names;
      for (const ReportKind::Table& t : known->tables) names.emplace_back(t.name);
      return Usage(
          QString("--table takes %1 with --report %2, not '%3'").arg(Listed(names), kind, name));
    }
    table = static_cast<std::size_t>(named - known->tables.begin());
  }
  const auto by = store::YieldByNamed(line.parser.value(line.by));
  if (!by) {
    return Usage("--by takes station, jig, lot, revision or operator, not '" +
                 line.parser.value(line.by) + "'");
  }
  const bool by_given = line.parser.isSet(line.by);
  if (by_given && kind != "yield" && kind != "channels" && kind != "capability") {
    return Usage("--by goes with --report yield, channels or capability");
  }
  if (by_given && kind == "channels" && *by != store::YieldBy::kJig &&
      *by != store::YieldBy::kLot) {
    return Usage("--by takes jig or lot with --report channels, not '" +
                 line.parser.value(line.by) + "'");
  }
  const auto format = ReportFormatNamed(line.parser.value(line.format));
  if (!format) {
    return Usage("--format takes text, csv, csv-excel or html, not '" +
                 line.parser.value(line.format) + "'");
  }
  const auto since = Day(line, line.since);
  const auto until = Day(line, line.until);
  if (!since || !until) return Usage("--since and --until take a day as yyyy-mm-dd");
  if (*since > *until) {
    // Left to the store, no day lies between them and the report would come out empty.
    const auto shown = [&line](const QCommandLineOption& option, const QDate& day) {
      return day.toString(Qt::ISODate) + (line.parser.isSet(option) ? "" : " (today)");
    };
    return Usage(QString("--since %1 is after --until %2")
                     .arg(shown(line.since, *since), shown(line.until, *until)));
  }
  if (kind == "history" && !line.parser.isSet(line.serial)) {
    return Usage("--report history needs --serial");
  }
  if (!line.parser.isSet(line.store)) return Usage("--store is needed");
  if (*format == ReportFormat::kHtml || *format == ReportFormat::kExcelCsv) {
    // A page for a person: in the system's language and numbers, as the printed page is; a
    // spreadsheet's header in the system's language.
    QLocale::setDefault(QLocale::system());
    translations::Install();
  }
  // A report reads: a store that is not there is a mistake, never made here empty.
  const auto results = OpenStore(line, store::ForReading);
  if (!results) return StoreFailed(results.error());
  ResultsStore& store = **results;
  const QString period = Tr("From %1 to %2")
                             .arg(QLocale().toString(*since, QLocale::ShortFormat),
                                  QLocale().toString(*until, QLocale::ShortFormat));
  ReportDocument report;
  if (kind == "yield") {
    const auto days = store.Yield(*since, *until, *by);
    if (!days) return StoreFailed(days.error());
    report = {Tr("Yield"), period, {YieldTable(*days, *by)}};
  } else if (kind == "stations") {
    const auto stations = store.StationsLatest();
    if (!stations) return StoreFailed(stations.error());
    std::vector<StationNow> now;
    for (const store::StationLatest& latest : *stations) {
      const auto standing = finish::JigStandingIn(store, latest.jig);
      if (!standing) return StoreFailed(standing.error());
      now.push_back({latest, *standing});
    }
    report = {Tr("Stations' latest runs"), {}, {StationsTable(now)}};
  } else if (kind == "suspects") {
    const auto suspects = store.SuspectsToRetest();
    if (!suspects) return StoreFailed(suspects.error());
    report = {Tr("Suspect units to retest"), {}, {SuspectsTable(*suspects)}};
  } else if (kind == "channels") {
    const std::optional<store::YieldBy> grouped =
        by_given ? std::optional<store::YieldBy>(*by) : std::nullopt;
    const auto faults = store.FaultPareto(*since, *until, grouped);
    if (!faults) return StoreFailed(faults.error());
    const auto channels = store.MarginalPasses(*since, *until);
    if (!channels) return StoreFailed(channels.error());
    const auto retests = store.NoFaultFoundRetests(*since, *until);
    if (!retests) return StoreFailed(retests.error());
    report = {Tr("Faults by channel"),
              period,
              {FaultsTable(*faults, grouped), MarginalTable(*channels), RetestsTable(*retests)}};
  } else if (kind == "capability") {
    // Per jig always; what --by names goes beside it.
    const std::optional<store::YieldBy> beside =
        by_given && *by != store::YieldBy::kJig ? by : std::nullopt;
    const auto groups = store.SettleGroups(*since, *until, beside);
    if (!groups) return StoreFailed(groups.error());
    report = {Tr("Capability of the settle times"), period, {CapabilityTable(*groups, beside)}};
    // On a page, how the times of each channel to watch or act on spread against the limit.
    if (*format == ReportFormat::kHtml) {
      for (const store::SettleGroup& group : *groups) {
        if (!WorthAHistogram(group)) continue;
        auto& charts = report.parts.front().charts;
        charts.push_back(SettleHistogram(group, static_cast<int>(charts.size()) + 1));
      }
    }
  } else if (kind == "drift") {
    // The rule breaks are every rule broken, of the product's series too: what --all asks.
    const bool all = line.parser.isSet(line.all) || line.parser.value(line.table) == "breaks";
    const auto series = store.SeriesInRunOrder(*since, *until, all);
    if (!series) return StoreFailed(series.error());
    report = {Tr("Drift of the settle times"), period, {DriftWarningsTable(*series)}};
    if (all) report.parts.push_back(RuleBreaksTable(*series));
  } else {
    const QString serial = line.parser.value(line.serial);
    const auto runs = store.History(serial);
    if (!runs) return StoreFailed(runs.error());
    report = {Tr("History of %1").arg(serial), {}, {HistoryTable(*runs, serial)}};
  }
  return Write(Printed(report, *format, table));
}

// Loads archives first, then single records in batches. A file or record that is refused is
// reported, counted and passed over; a store that can take no more ends both loops through
// `stopped`. Every outcome lands in one of three counters, which the last line prints.
int Import(const CommandLine& line) {
  const QString named = line.parser.value(line.import_folder);
  // A plain file counts only if it is a runs archive; any other file fails the folder check below
  // and is a usage error.
  const bool one_archive = QFileInfo(named).isFile() && store::IsArchive(named);
  const QDir folder(one_archive ? QString() : named);
  if (!one_archive && !QFileInfo(named).isDir()) {
    return Usage("no folder or runs archive (runs-YYYY-MM.json.gz) " + finish::Shown(named));
  }
  if (!line.parser.isSet(line.store)) return Usage("--store is needed");
  const auto results = OpenStore(line, store::ForAdding);
  if (!results) return StoreFailed(results.error());
  ResultsStore& store = **results;
  int added = 0;
  int already = 0;
  int refused = 0;
  // Records go in by the batch, each batch in one transaction: a record that the store will
  // not take is found again one by one, so that the rest still go in.
  constexpr std::size_t kBatch = 200;
  std::vector<ResultsStore::RecordAt> batch;
  const auto count = [&](const std::vector<ResultsStore::Added>& outcomes) {
    for (const auto outcome : outcomes) {
      // Picks which counter to raise: anything but kAdded means the store had the run already.
      ++(outcome == ResultsStore::Added::kAdded ? added : already);
    }
  };
  // Why the store can take no more: a server gone, a full disk. The import ends there, and a
  // re-run finishes it.
  std::optional<QString> stopped;
  // Sorts an error into one that ends the import and one that concerns a single record or archive.
  // A store out of reach sets an empty text, another store-level failure sets its message, and the
  // ends of the import tell the two apart by that. An error without a code, or one that
  // RefusesTheValues() recognises, leaves `stopped` unset and the import goes on.
  const auto stops = [&](const Error& error) {
    if (!store.Reachable()) {
      stopped = QString();
    } else if (!error.code.isEmpty() && !store::RefusesTheValues(error.code)) {
      stopped = error.text;
    }
    return stopped.has_value();
  };
  // Returns false only when the store stopped. If one record in 200 is refused for its values,
  // AddAll() fails as a whole, then the single adds put in the other 199 and report the one. Runs
  // added singly before a stop stay counted, so the closing message includes them.
  const auto flush = [&]() -> bool {
    if (batch.empty()) return true;
    const auto all = store.AddAll(batch);
    if (all) {
      count(*all);
    } else {
      for (const ResultsStore::RecordAt& run : batch) {
        const auto one = store.Add(run.record, run.path);
        if (one) {
          count({*one});
          continue;
        }
        if (stops(one.error())) return false;
        // dirName() gives the last part of the path, here the record's file name.
        std::fprintf(stderr, "%s: not added: %s\n", qPrintable(QDir(run.path).dirName()),
                     qPrintable(one.error().text));
        ++refused;
      }
    }
    batch.clear();
    return true;
  };
  // Archives go in whole, each in one transaction, their checksums checked first.
  for (const QString& path : one_archive ? QStringList{named} : store::ArchivesIn(named)) {
    const auto imported = store.ImportArchive(path);
    if (imported) {
      added += imported->added;
      already += imported->already;
      continue;
    }
    // `stopped` stays set after this break, so the loop over single records does not begin either.
    if (stops(imported.error())) break;
    std::fprintf(stderr, "%s: refused: %s\n", qPrintable(QFileInfo(path).fileName()),
                 qPrintable(imported.error().text));
    // A refused archive counts as one, however many runs it holds.
    ++refused;
  }
  // Every record, those whose names begin with a dot too.
  const QStringList records =
      one_archive ? QStringList{}
                  : folder.entryList({"*.json"}, QDir::Files | QDir::Hidden, QDir::Name);
  // Reading begins here, on construction, while the batches are taken by the loop below. For a
  // lone archive the list is empty and nothing is read, so the unnamed folder does not matter.
  RecordBatches batches(folder, records, kBatch);
  // The stop is tested before Next(), which would otherwise wait for a batch that cannot be
  // stored.
  while (auto read = stopped ? std::nullopt : batches.Next()) {
    for (const RecordBatches::Refused& refusal : read->refused) {
      std::fprintf(stderr, "%s: refused: %s\n", qPrintable(refusal.name),
                   qPrintable(refusal.reason));
      ++refused;
    }
    // flush() works on `batch`, so the records must be moved there first. When every file of a
    // batch was refused it is empty, and flush() returns at once.
    batch = std::move(read->records);
    if (!flush()) break;
  }
  if (stopped && stopped->isEmpty()) {
    std::fprintf(stderr,
                 "%s: the store %s stopped answering; %d added before it did. Run the import "
                 "again when it is back: what is in already is not added twice.\n",
                 kName, qPrintable(store.Where()), added);
    return 2;
  }
  if (stopped) {
    std::fprintf(stderr,
                 "%s: the store %s can take no more runs: %s; %d added before. Run the import "
                 "again when it can: what is in already is not added twice.\n",
                 kName, qPrintable(store.Where()), qPrintable(*stopped), added);
    return 2;
  }
  std::printf("%d added, %d already in the store, %d refused\n", added, already, refused);
  // Runs already in the store are no failure: importing the same folder twice can exit with 0,
  // while a single refusal makes it 2.
  return refused == 0 ? 0 : 2;
}

}  // namespace kovit::production::cli
