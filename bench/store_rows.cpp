#include "bench/store_rows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "bench/stats.h"
#include "production/loopback_run.h"
#include "record/record.h"
#include "serial/posix_serial_device.h"
#include "store/results_store.h"
#include "tests/support/run_program.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::bench {

namespace {

using Clock = std::chrono::steady_clock;
using store::ResultsStore;

double Seconds(Clock::duration time) {
  return std::chrono::duration<double>(time).count();
}

// A good pair's full run on the jig simulator, as a station records it.
std::optional<production::RunRecord> RealRecord() {
  simulator::ModuleSimulator simulator;
  simulator.PlaceOnJig({});
  serial::PosixSerialDevice device;
  production::RunRecord record;
  record.alarm_serial = "KV1-000000";
  record.relay_serial = "KV2-000000";
  record.station = "line-1 station-3";
  record.jig = "jig-3";
  record.operator_name = "Operator";
  record.setup = {
      simulator.AlarmPath(), simulator.RelayPath(), {}, production::PatternSet::kFull, {}};
  const std::atomic<bool> stop{false};
  record.result = production::RunLoopback(device, record.setup, stop);
  if (record.result.outcome != production::Outcome::kPass) return std::nullopt;
  return record;
}

// The same run as the n-th unit of the line, a minute after the one before.
production::RunRecord Unit(production::RunRecord record, int n) {
  record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const std::string serial = std::to_string(100000 + n).substr(1);
  record.alarm_serial = "KV1-" + serial;
  record.relay_serial = "KV2-" + serial;
  record.result.started += std::chrono::minutes(n);
  record.result.ended += std::chrono::minutes(n);
  return record;
}

double MedianSeconds(int times, const std::vector<std::string>& arguments, bool* ok) {
  std::vector<double> seconds;
  for (int i = 0; i < times; ++i) {
    const auto start = Clock::now();
    const auto outcome = testing::RunProgram(KOVIT_PRODUCTION_TEST, arguments);
    seconds.push_back(Seconds(Clock::now() - start));
    if (outcome.exit_status != 0) *ok = false;
  }
  return Summarise(seconds).median;
}

}  // namespace

void AddStoreRows(Table& table, int generated_runs) {
  const char* kSize = "results store, SQLite, bytes per run (full set, 2,000 runs)";
  const char* kImport = "--import into SQLite, records per second (2,000 records)";
  const std::string kYield = "--report yield over a month, " + std::to_string(generated_runs) +
                             " runs in the store (median of 5)";
  QTemporaryDir folder;
  const auto record = RealRecord();
  if (!folder.isValid() || !record) {
    for (const std::string& row : {std::string(kSize), std::string(kImport), kYield}) {
      table.AddFailure(row, "no good pair's record from the jig simulator");
    }
    return;
  }

  // Two thousand stations' records in a folder, as the line's server imports them.
  constexpr int kRecords = 2000;
  const QString records = folder.filePath("records");
  QDir().mkpath(records);
  qint64 json_bytes = 0;
  for (int n = 1; n <= kRecords; ++n) {
    const QByteArray json = production::RecordJson(Unit(*record, n));
    QFile file(QString("%1/%2.json").arg(records).arg(n));
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size()) {
      table.AddFailure(kImport, "cannot write the records to import");
      return;
    }
    json_bytes += json.size();
  }
  const QString imported = folder.filePath("imported.sqlite");
  bool ok = true;
  const auto start = Clock::now();
  const auto outcome =
      testing::RunProgram(KOVIT_PRODUCTION_TEST,
                          {"--import", records.toStdString(), "--store", imported.toStdString()});
  const double import_s = Seconds(Clock::now() - start);
  // The floor: the same program reading and checking the same records, every one already in.
  const double again_s =
      MedianSeconds(1, {"--import", records.toStdString(), "--store", imported.toStdString()}, &ok);
  if (outcome.exit_status != 0 || !ok) {
    table.AddFailure(kImport, "the import failed: " + outcome.err);
  } else {
    const double rate = kRecords / import_s;
    table.Add({kImport, Format("%.0f /s", rate), Format("%.0f /s", kRecords / again_s),
               Ratio(kRecords / again_s, rate), "", "≥ 1,000 /s (was 290 /s)",
               rate >= 1000 ? Table::Verdict::kMet : Table::Verdict::kMissed});
    const double per_run = static_cast<double>(QFileInfo(imported).size()) / kRecords;
    table.Add({kSize, Format("%.0f B", per_run), Format("%.0f B", double(json_bytes) / kRecords),
               Ratio(per_run, double(json_bytes) / kRecords), "",
               "≤ 8,192 B, every measurement kept (was 20.5 KB)",
               per_run <= 8192 ? Table::Verdict::kMet : Table::Verdict::kMissed});
  }

  // A line's store of `generated_runs` runs, a minute apart; the report asks for a month.
  const QString big = folder.filePath("big.sqlite");
  {
    auto opened = ResultsStore::Open(big, ResultsStore::Mode::kCreate);
    if (!opened) {
      table.AddFailure(kYield, opened.error().text.toStdString());
      return;
    }
    std::vector<ResultsStore::RecordAt> batch;
    for (int n = 1; n <= generated_runs; ++n) {
      batch.push_back({Unit(*record, n), QString()});
      if (batch.size() == 1000 || n == generated_runs) {
        if (!(*opened)->AddAll(batch)) {
          table.AddFailure(kYield, "cannot fill the store");
          return;
        }
        batch.clear();
      }
    }
  }
  const QString empty = folder.filePath("empty.sqlite");
  if (!ResultsStore::Open(empty, ResultsStore::Mode::kCreate)) {
    table.AddFailure(kYield, "cannot make an empty store");
    return;
  }
  const QDate first =
      QDateTime::fromSecsSinceEpoch(std::chrono::duration_cast<std::chrono::seconds>(
                                        record->result.started.time_since_epoch())
                                        .count())
          .date();
  const auto report = [&](const QString& where) -> std::vector<std::string> {
    return {"--report", "yield",
            "--since",  first.addDays(20).toString(Qt::ISODate).toStdString(),
            "--until",  first.addDays(50).toString(Qt::ISODate).toStdString(),
            "--store",  where.toStdString()};
  };
  const double yield_s = MedianSeconds(5, report(big), &ok);
  // The floor: the same report on an empty store, the program's start and the store's open.
  const double floor_s = MedianSeconds(5, report(empty), &ok);
  if (!ok) {
    table.AddFailure(kYield, "the report failed");
    return;
  }
  table.Add({kYield, Format("%.1f ms", yield_s * 1000), Format("%.1f ms", floor_s * 1000),
             Ratio(yield_s, floor_s), "", "≤ 250 ms",
             yield_s <= 0.25 ? Table::Verdict::kMet : Table::Verdict::kMissed});
}

}  // namespace kovit::bench
