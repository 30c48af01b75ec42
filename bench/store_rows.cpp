/*
 * Measures the results store's size, import rate and report time, running the production test
 * program for the timed parts. One passing run on the simulator is recorded, and NthUnit turns it
 * into as many distinct records as are needed. These are written out as JSON files and imported
 * twice; then a larger store is filled directly from this process and reported on. The second
 * import and a report on an empty store serve as floors. The files live in a temporary folder that
 * goes away at the end, and a step that fails marks figures as not measured.
 */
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
#include "testkit/run_program.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::bench {

namespace {

using Clock = std::chrono::steady_clock;
using store::ResultsStore;

double Seconds(Clock::duration time) {
  return std::chrono::duration<double>(time).count();
}

// The program's run time; a run that fails leaves its words in `failure`.
double MedianSeconds(int times, const std::vector<std::string>& arguments, std::string& failure) {
  std::vector<double> seconds;
  for (int i = 0; i < times; ++i) {
    const auto start = Clock::now();
    const auto outcome = testing::RunProgram(KOVIT_PRODUCTION_TEST, arguments);
    seconds.push_back(Seconds(Clock::now() - start));
    // The words are only ever set here, not cleared, and a later failing run replaces those of an
    // earlier one. The caller therefore has to pass an empty string to learn about these runs
    // alone. Failed runs still count in the median, so the result means something only while the
    // string stays empty.
    if (outcome.exit_status != 0)
      failure = "exit " + std::to_string(outcome.exit_status) + ": " + outcome.err;
  }
  return Summarise(seconds).median;
}

}  // namespace

// A good pair's full run on the jig simulator, as a station records it.
std::optional<record::RunRecord> GoodPairsRecord() {
  simulator::ModuleSimulator simulator;
  simulator.PlaceOnJig({});
  serial::PosixSerialDevice device;
  record::RunRecord record;
  // NthUnit overwrites both serials and sets the id, which is not filled in here.
  record.alarm_serial = "KV1-000000";
  record.relay_serial = "KV2-000000";
  record.station = "line-1 station-3";
  record.jig = "jig-3";
  record.operator_name = "Operator";
  record.setup = {simulator.AlarmPath(), simulator.RelayPath(), {}, record::PatternSet::kFull, {}};
  const std::atomic<bool> stop{false};
  record.result = production::RunLoopback(device, record.setup, stop);
  if (record.result.outcome != record::Outcome::kPass) return std::nullopt;
  return record;
}

// The same run as the n-th unit of the line, a minute after the one before.
record::RunRecord NthUnit(record::RunRecord record, int n) {
  // Drawn afresh on every call, so even two calls with the same n give different ids.
  record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // Adding 100000 and dropping the first digit pads with zeros: 42 becomes 100042, then 00042. The
  // serials differ for n up to 99999.
  const std::string serial = std::to_string(100000 + n).substr(1);
  record.alarm_serial = "KV1-" + serial;
  record.relay_serial = "KV2-" + serial;
  // Start and end move by the same amount, so the run keeps its duration.
  record.result.started += std::chrono::minutes(n);
  record.result.ended += std::chrono::minutes(n);
  return record;
}

void MeasureStore(int generated_runs, Figures& figures) {
  Figure& size = figures["store: bytes per run"];
  Figure& import_rate = figures["store: import rate"];
  Figure& yield = figures["store: yield report"];
  QTemporaryDir folder;
  const auto record = GoodPairsRecord();
  if (!folder.isValid() || !record) {
    size = import_rate = yield = NotMeasured("no good pair's record from the jig simulator");
    return;
  }

  // Two thousand stations' records in a folder, as the line's server imports them.
  constexpr int kRecords = 2000;
  const QString records = folder.filePath("records");
  QDir().mkpath(records);
  qint64 json_bytes = 0;
  for (int n = 1; n <= kRecords; ++n) {
    const QByteArray json = record::RecordJson(NthUnit(*record, n));
    QFile file(QString("%1/%2.json").arg(records).arg(n));
    // Comparing the size catches a short write as well as a failed one. The file is closed at the
    // end of each pass, so the records are complete on disk before the import reads them.
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size()) {
      size = import_rate = NotMeasured("cannot write the records to import");
      return;
    }
    json_bytes += json.size();
  }
  const QString imported = folder.filePath("imported.sqlite");
  const std::vector<std::string> import = {"--import", records.toStdString(), "--store",
                                           imported.toStdString()};
  std::string failure;
  // Timed once and not as a median of several, because this import changes the store: a repeat
  // would find the records already in, which is the case measured next.
  const double import_s = MedianSeconds(1, import, failure);
  // The floor: the same program reading and checking the same records, every one already in.
  const double again_s = MedianSeconds(1, import, failure);
  // Both imports share the failure text, so one failing drops the rates and the size together; the
  // yield report below is still measured.
  if (!failure.empty()) {
    size = import_rate = NotMeasured("the import failed: " + failure);
  } else {
    // An import of 2,000 records in 4 s would show as 500 /s, the program's start included.
    import_rate = Once(kRecords / import_s, "%.0f /s");
    figures["store: import rate, all in"] = Once(kRecords / again_s, "%.0f /s");
    size = Once(double(QFileInfo(imported).size()) / kRecords, "%.0f B");
    figures["store: JSON bytes per record"] = Once(double(json_bytes) / kRecords, "%.0f B");
  }

  // A line's store of `generated_runs` runs, a minute apart; the report asks for a month.
  const QString big = folder.filePath("big.sqlite");
  {
    // Opened in a block of its own, so that this handle is gone before the program is started on
    // the same file.
    auto opened = ResultsStore::Open(big, ResultsStore::Mode::kCreate);
    if (!opened) {
      yield = NotMeasured(opened.error().text.toStdString());
      return;
    }
    std::vector<ResultsStore::RecordAt> batch;
    for (int n = 1; n <= generated_runs; ++n) {
      batch.push_back({NthUnit(*record, n), QString()});
      // Rows go in by the thousand, with whatever remains at the last run: 2,500 runs make batches
      // of 1000, 1000 and 500. Without the clear below, earlier rows would be added again.
      if (batch.size() == 1000 || n == generated_runs) {
        if (!(*opened)->AddAll(batch)) {
          yield = NotMeasured("cannot fill the store");
          return;
        }
        batch.clear();
      }
    }
  }
  const QString empty = folder.filePath("empty.sqlite");
  // Opened just to create the file; the handle is dropped at once.
  if (!ResultsStore::Open(empty, ResultsStore::Mode::kCreate)) {
    yield = NotMeasured("cannot make an empty store");
    return;
  }
  const QDate first =
      QDateTime::fromSecsSinceEpoch(std::chrono::duration_cast<std::chrono::seconds>(
                                        record->result.started.time_since_epoch())
                                        .count())
          .date();
  // The window is counted from the day of the recorded run. At a run a minute, 1,440 a day, day 20
  // begins after about 28,800 runs and day 50 after about 72,000, so a much smaller store has
  // nothing in the window to report.
  const auto report = [&](const QString& where) -> std::vector<std::string> {
    return {"--report", "yield",
            "--since",  first.addDays(20).toString(Qt::ISODate).toStdString(),
            "--until",  first.addDays(50).toString(Qt::ISODate).toStdString(),
            "--store",  where.toStdString()};
  };
  // A failed import may have left its words here, and they would be taken for a failed report.
  failure.clear();
  const double yield_s = MedianSeconds(5, report(big), failure);
  // The floor: the same report on an empty store, the program's start and the store's open.
  const double floor_s = MedianSeconds(5, report(empty), failure);
  if (!failure.empty()) {
    yield = NotMeasured("the report failed: " + failure);
    return;
  }
  yield = Once(yield_s * 1000, "%.1f ms");
  figures["store: yield report, empty store"] = Once(floor_s * 1000, "%.1f ms");
}

}  // namespace kovit::bench
