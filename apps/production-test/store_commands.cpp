// The line's questions answered from the results store, and stations' records loaded in.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "apps/production-test/capability_table.h"
#include "apps/production-test/command_line.h"
#include "apps/production-test/report_table.h"
#include "finish/record_files.h"
#include "record/attempts.h"
#include "record/record_reader.h"
#include "store/results_store.h"

namespace kovit::production::cli {

using namespace kovit::record;

namespace {

using store::ResultsStore;

}  // namespace

Expected<std::unique_ptr<ResultsStore>> OpenStore(const CommandLine& line,
                                                  store::OpenMode (*mode)(const QString&)) {
  const QString where = line.parser.value(line.store);
  if (where.isEmpty()) return Error{"--store is needed"};
  return ResultsStore::Open(where, mode(where));
}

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

QString Percent(std::optional<double> share) {
  return share ? QString::number(*share * 100, 'f', 1) + " %" : QString("—");
}

// The day's runs by outcome, then its units by their first attempt: first-pass (at the first
// attempt), second-pass (at the first or the second), final (at the latest), and the share of
// the units' attempts that ended in ERROR.
ReportTable YieldTable(const std::vector<store::DayYield>& days, store::YieldBy by) {
  ReportTable table{{"day", store::Name(by), "runs", "pass", "fail", "error", "aborted", "units",
                     "first pass", "first-pass yield", "second pass", "second-pass yield",
                     "final pass", "final yield", "attempts", "error attempts", "error rate"},
                    {}};
  for (const store::DayYield& d : days) {
    table.rows.push_back(
        {d.day, d.group, QString::number(d.Runs()), QString::number(d.passes),
         QString::number(d.fails), QString::number(d.errors), QString::number(d.aborted),
         QString::number(d.units), QString::number(d.first_pass), Percent(d.FirstPassYield()),
         QString::number(d.second_pass), Percent(d.SecondPassYield()),
         QString::number(d.final_pass), Percent(d.FinalYield()), QString::number(d.attempts),
         QString::number(d.error_attempts), Percent(d.ErrorRate())});
  }
  return table;
}

// Each station's latest run: a station that went quiet shows by its date.
ReportTable StationsTable(const std::vector<store::StationLatest>& stations) {
  ReportTable table{
      {"station", "latest run started (UTC)", "run", "outcome", "day", "runs that day"}, {}};
  for (const store::StationLatest& s : stations) {
    table.rows.push_back(
        {s.station, s.started_utc, s.run_id, s.outcome, s.day, QString::number(s.runs_that_day)});
  }
  return table;
}

ReportTable ChannelsTable(const std::vector<store::ChannelFailures>& rows) {
  ReportTable table{{"channel", "fault", "count"}, {}};
  for (const store::ChannelFailures& row : rows) {
    table.rows.push_back({QString::number(row.channel), row.kind, QString::number(row.count)});
  }
  return table;
}

// A unit's runs, each marked when a module of it was the known-good one or the run was the
// reference pair's, and whether it was an attempt at the unit asked about: what the repair
// limit counts.
ReportTable HistoryTable(const std::vector<store::RunSummary>& runs, const QString& serial) {
  ReportTable table{{"started", "outcome", "alarm", "relay", "station", "run", "known good",
                     "reference", "attempt"},
                    {}};
  const auto yes_no = [](bool yes) { return QString(yes ? "yes" : "no"); };
  for (const store::RunSummary& run : runs) {
    const auto side = store::SideOf(run, serial);
    table.rows.push_back({run.started_local, run.outcome, run.alarm_serial, run.relay_serial,
                          run.station, run.id, Name(run.facts.known_good),
                          yes_no(run.facts.reference),
                          yes_no(side && IsAttempt(run.facts, *side))});
  }
  return table;
}

template <class Rows, class Make>
int PrintReport(const Expected<Rows>& rows, Make make, ReportFormat format) {
  if (!rows) return StoreFailed(rows.error());
  Print(make(*rows), format);
  return 0;
}

}  // namespace

int Report(const CommandLine& line) {
  const QString kind = line.parser.value(line.report);
  if (kind != "yield" && kind != "channels" && kind != "history" && kind != "stations" &&
      kind != "capability") {
    return Usage("--report takes yield, channels, history, stations or capability, not '" + kind +
                 "'");
  }
  const auto by = store::YieldByNamed(line.parser.value(line.by));
  if (!by) {
    return Usage("--by takes station, jig, lot, revision or operator, not '" +
                 line.parser.value(line.by) + "'");
  }
  if (line.parser.isSet(line.by) && kind != "yield" && kind != "capability") {
    return Usage("--by goes with --report yield or capability alone");
  }
  const QString format_name = line.parser.value(line.format);
  if (format_name != "text" && format_name != "csv") {
    return Usage("--format takes text or csv, not '" + format_name + "'");
  }
  const ReportFormat format = format_name == "csv" ? ReportFormat::kCsv : ReportFormat::kText;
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
  // A report reads: a store that is not there is a mistake, never made here empty.
  const auto results = OpenStore(line, store::ForReading);
  if (!results) return StoreFailed(results.error());
  ResultsStore& store = **results;
  if (kind == "yield") {
    return PrintReport(
        store.Yield(*since, *until, *by), [by](const auto& days) { return YieldTable(days, *by); },
        format);
  }
  if (kind == "capability") {
    // Per jig always; what --by names goes beside it.
    const std::optional<store::YieldBy> beside =
        line.parser.isSet(line.by) && *by != store::YieldBy::kJig ? by : std::nullopt;
    return PrintReport(
        store.SettleGroups(*since, *until, beside),
        [beside](const auto& groups) { return CapabilityTable(groups, beside); }, format);
  }
  if (kind == "stations") return PrintReport(store.StationsLatest(), StationsTable, format);
  if (kind == "channels") {
    return PrintReport(store.FailuresPerChannel(*since, *until), ChannelsTable, format);
  }
  const QString serial = line.parser.value(line.serial);
  return PrintReport(
      store.History(serial), [&serial](const auto& runs) { return HistoryTable(runs, serial); },
      format);
}

int Import(const CommandLine& line) {
  const QString named = line.parser.value(line.import_folder);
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
      ++(outcome == ResultsStore::Added::kAdded ? added : already);
    }
  };
  // False when the server is gone: the import ends there, and a re-run finishes it.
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
        if (!store.Reachable()) return false;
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
    if (!store.Reachable()) break;
    std::fprintf(stderr, "%s: refused: %s\n", qPrintable(QFileInfo(path).fileName()),
                 qPrintable(imported.error().text));
    ++refused;
  }
  // Every record, those whose names begin with a dot too.
  const QStringList records =
      one_archive ? QStringList{}
                  : folder.entryList({"*.json"}, QDir::Files | QDir::Hidden, QDir::Name);
  for (const QString& name : records) {
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "%s: refused: %s\n", qPrintable(name), qPrintable(file.errorString()));
      ++refused;
      continue;
    }
    auto read = RecordFromJson(file.readAll());
    if (!read) {
      std::fprintf(stderr, "%s: refused: %s\n", qPrintable(name), qPrintable(read.error().text));
      ++refused;
      continue;
    }
    batch.push_back({std::move(*read), path});
    if (batch.size() >= kBatch && !flush()) break;
  }
  if (!flush() || !store.Reachable()) {
    std::fprintf(stderr,
                 "%s: the store %s stopped answering; %d added before it did. Run the import "
                 "again when it is back: what is in already is not added twice.\n",
                 kName, qPrintable(store.Where()), added);
    return 2;
  }
  std::printf("%d added, %d already in the store, %d refused\n", added, already, refused);
  return refused == 0 ? 0 : 2;
}

}  // namespace kovit::production::cli
