// A line's day on one jig: good alarm modules tested one after another against the same
// known-good relay module, on a simulated jig whose relays scatter 0.4 ms, played on real
// pseudo-terminals and finished as the station finishes each run: records, then the store,
// then the jig judged from the store. When relay 5 starts to wear after the baseline, the
// warning must name it and the known-good module before any run marks it marginal and before
// any unit fails on it; on a jig that only scatters the same runs give no warning. On SQLite
// and on a PostgreSQL database of the test's own.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "finish/finish_run.h"
#include "finish/jig_hold.h"
#include "production/loopback_run.h"
#include "record/margins.h"
#include "serial/posix_serial_device.h"
#include "store/results_store.h"
#include "tests/production/test_limits.h"
#include "tests/store/checked.h"
#include "tests/store/own_database.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::finish {
namespace {

using namespace std::chrono_literals;
using testing::Checked;

// A quick run operates each relay 4 times (0x55 0x66 0x78 0x80, then all off): relay 5
// closes, opens, closes, opens. It starts wearing after run 30 (operation 120), 2 ms per
// operation: about 8 ms slower a run, well past the baseline of runs 1..25.
constexpr int kWornRelay = 5;
constexpr int kRuns = 90;
constexpr std::uint64_t kWearAfter = 120;
constexpr auto kWearPerOperation = 2ms;
const char* const kKnownGood = "R-77";

struct Day {
  std::optional<int> first_warning;            // run number, 1-based
  std::vector<store::JigWarningRow> warnings;  // of the first warning
  std::optional<int> first_marginal;           // of the worn relay's input
  std::optional<int> first_fail;               // on the worn relay's input
  // FAILs on other inputs: a shared machine that kept the simulator waiting past the settle
  // limit, not the jig; said, and the day goes on.
  int other_fails = 0;
  // ERRORs: a loaded machine's late reply is the station's, not the jig's; the run is not a
  // measurement, switches no counted operation, and the day goes on.
  int errors = 0;
  int tested = 0;             // runs that measured the modules (PASS or FAIL)
  int tested_to_warning = 0;  // of them, up to and including the first warning's
  int runs = 0;
};

bool OnTheWornRelay(const record::Fault& fault) {
  return fault.channel == kWornRelay || fault.other == kWornRelay;
}

class JigDrift : public ::testing::TestWithParam<bool> {
 protected:
  // A store of the day's own: a new SQLite file, or a new PostgreSQL database.
  QString NewStore(const char* name) {
    if (!GetParam()) return folder_.filePath(QString(name) + ".sqlite");
    databases_.push_back(std::make_unique<testing::OwnDatabase>(QString("kovit_") + name));
    if (!databases_.back()->Ready()) return {};
    // Made as the line's owner makes it; the station only adds to it.
    const QString address = databases_.back()->Address();
    const auto made = store::ResultsStore::Open(address, store::OpenMode::kCreate);
    EXPECT_TRUE(made) << made.error().text.toStdString();
    return address;
  }

  // Alarm module A-`n` tested against the known-good relay module `module` on jig J1.
  static record::RunRecord OneUnit(simulator::ModuleSimulator& simulator, int n,
                                   const std::string& module, const record::Limits& limits,
                                   std::atomic<bool>& stop) {
    serial::PosixSerialDevice device;
    record::RunRecord record;
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.alarm_serial = "A-" + std::to_string(n);
    record.relay_serial = module;
    record.known_good = record::KnownGood::kRelay;
    record.station = "S1";
    record.jig = "J1";
    record.setup = {
        simulator.AlarmPath(), simulator.RelayPath(), {}, record::PatternSet::kQuick, limits};
    record.result = production::RunLoopback(device, record.setup, stop);
    return record;
  }

  // Tests `runs` units one after another on the jig, or until one fails.
  Day TestOneAfterAnother(const simulator::JigSettings& jig, const record::Limits& limits, int runs,
                          const QString& store) {
    simulator::ModuleSimulator simulator;
    simulator.PlaceOnJig(jig);
    Day day;
    std::atomic<bool> stop{false};
    for (int run = 1; run <= runs; ++run) {
      const record::RunRecord record = OneUnit(simulator, run, kKnownGood, limits, stop);
      if (record.result.error) {
        ++day.errors;
        std::cout << "run " << run << ": the station's ERROR: " << record.result.error->where
                  << ": " << record.result.error->text << std::endl;
      } else {
        ++day.tested;
      }
      const Finished finished = FinishRun(record, {folder_.filePath("records"), store, false, {}});
      EXPECT_TRUE(finished.Kept()) << finished.failure->text.toStdString();
      EXPECT_FALSE(finished.jig_health) << finished.jig_health->text.toStdString();
      ++day.runs;
      if (!day.first_warning && !finished.jig_warnings.empty()) {
        day.first_warning = run;
        day.tested_to_warning = day.tested;
        day.warnings = finished.jig_warnings;
      }
      const auto marginal = record::MarginsOf(record.result.steps, limits).marginal;
      if (!day.first_marginal &&
          std::any_of(marginal.begin(), marginal.end(),
                      [](const record::MarginalInput& m) { return m.input == kWornRelay; })) {
        day.first_marginal = run;
      }
      if (record.result.outcome == record::Outcome::kFail) {
        const auto& faults = record.result.faults;
        if (std::any_of(faults.begin(), faults.end(), OnTheWornRelay)) {
          day.first_fail = run;
          break;  // the station stops the line at a failing known-good pair
        }
        ++day.other_fails;
        std::cout << "run " << run << ": a FAIL beside the worn relay: "
                  << (faults.empty() ? std::string("no fault") : faults.front().text) << std::endl;
      }
    }
    return day;
  }

  QTemporaryDir folder_;
  std::vector<std::unique_ptr<testing::OwnDatabase>> databases_;
};

std::string Said(const std::optional<int>& run) {
  return run ? std::to_string(*run) : std::string("none");
}

TEST_P(JigDrift, WarnsOfTheWearingRelayBeforeItMarksOrFailsAUnit) {
  const QString worn_store = NewStore("worn");
  if (worn_store.isEmpty()) GTEST_SKIP() << databases_.back()->WhyNot();
  const QString steady_store = NewStore("steady");
  // Twice the busy machine's limits: a settle limit of 400 ms, marginal past 320 ms, so that a
  // sanitized build on a loaded machine keeping the simulator waiting is not taken for the
  // wear; the wear of 2 ms an operation reaches them where 1 ms reached the busy machine's.
  record::Limits limits = kovit::testing::kBusyMachineLimits;
  limits.settle *= 2;
  limits.step *= 2;

  simulator::JigSettings scattering;
  for (int relay = 1; relay <= protocol::kChannels; ++relay) {
    scattering.scatter.push_back({relay, 400us});
  }
  scattering.seed = 5;
  simulator::JigSettings wearing = scattering;
  wearing.wear = {{kWornRelay, kWearPerOperation, kWearAfter}};

  const Day worn = TestOneAfterAnother(wearing, limits, kRuns, worn_store);
  std::cout << "wearing jig: warning at run " << Said(worn.first_warning)
            << ", first marginal at run " << Said(worn.first_marginal) << ", first FAIL at run "
            << Said(worn.first_fail) << std::endl;
  ASSERT_TRUE(worn.first_warning);
  ASSERT_EQ(worn.warnings.size(), 1u);
  const store::JigWarningRow& warning = worn.warnings.front();
  EXPECT_EQ(warning.channel, kWornRelay);
  EXPECT_EQ(warning.module, kKnownGood);
  EXPECT_EQ(warning.jig, "J1");
  // Four switchings of relay 5 in every run that measured the modules, up to the warning's.
  EXPECT_EQ(warning.module_operations, 4 * worn.tested_to_warning);
  EXPECT_EQ(warning.jig_operations, 4 * worn.tested_to_warning);
  EXPECT_LT(worn.errors, worn.runs / 2) << "the machine kept the simulator waiting all day";
  EXPECT_GT(*worn.first_warning, static_cast<int>(kWearAfter / 4));
  ASSERT_TRUE(worn.first_marginal) << "the wear never reached the marginal share";
  EXPECT_LT(*worn.first_warning, *worn.first_marginal);
  if (worn.first_fail) {
    EXPECT_LT(*worn.first_warning, *worn.first_fail);
  }

  ASSERT_FALSE(steady_store.isEmpty()) << databases_.back()->WhyNot();
  const Day steady = TestOneAfterAnother(scattering, limits, worn.runs, steady_store);
  std::cout << "scattering jig, " << steady.runs << " runs: warning at run "
            << Said(steady.first_warning) << std::endl;
  EXPECT_EQ(steady.runs, worn.runs);
  EXPECT_FALSE(steady.first_warning) << "channel " << steady.warnings.front().channel;
  EXPECT_FALSE(steady.first_fail) << "relay 5 failed on a jig that does not wear";
}

// The same wear as the line now meets it: before each scan the store is asked whether the jig
// is held, as both programs ask it. The warning that stands holds the jig; no unit is tested
// on it after that, so none FAILs; a FAIL on the worn relay before it is suspect, not a
// reject; with a fresh known-good module on the jig, marked in, units pass again. Of 100
// scans, the good units FAILed and counted as rejects are the figure a line is measured by.
TEST_P(JigDrift, AWarningThatStandsHoldsTheJigBeforeAGoodUnitIsRejected) {
  const QString where = NewStore("held");
  if (where.isEmpty()) GTEST_SKIP() << databases_.back()->WhyNot();
  record::Limits limits = kovit::testing::kBusyMachineLimits;
  limits.settle *= 2;
  limits.step *= 2;
  simulator::JigSettings wearing;
  for (int relay = 1; relay <= protocol::kChannels; ++relay) {
    wearing.scatter.push_back({relay, 400us});
  }
  wearing.seed = 5;
  simulator::JigSettings fresh = wearing;
  wearing.wear = {{kWornRelay, kWearPerOperation, kWearAfter}};

  simulator::ModuleSimulator simulator;
  simulator.PlaceOnJig(wearing);
  std::atomic<bool> stop{false};
  const auto scan = [&](int n, const std::string& module) {
    const record::RunRecord record = OneUnit(simulator, n, module, limits, stop);
    const Finished finished = FinishRun(record, {folder_.filePath("records"), where, false, {}});
    EXPECT_TRUE(finished.Kept()) << finished.failure->text.toStdString();
    EXPECT_FALSE(finished.jig_health) << finished.jig_health->text.toStdString();
    return std::pair{record, finished};
  };
  const auto held = [&]() -> std::optional<store::JigHold> {
    auto results = store::ResultsStore::Open(where, store::ForAdding(where));
    EXPECT_TRUE(results) << results.error().text.toStdString();
    if (!results) return std::nullopt;
    const auto standing = JigStandingIn(**results, "J1");
    EXPECT_TRUE(standing) << standing.error().text.toStdString();
    return standing ? standing->hold : std::nullopt;
  };

  std::optional<int> held_at;
  int refused = 0;
  int rejects = 0;  // good units FAILed and not named suspect
  std::vector<QString> worn_fails;
  for (int n = 1; n <= 100; ++n) {
    if (held()) {
      ++refused;
      continue;
    }
    const auto [record, finished] = scan(n, kKnownGood);
    if (finished.jig_hold.hold) {
      held_at = n;
      EXPECT_EQ(finished.jig_hold.hold->kind, store::HoldKind::kWarning);
      EXPECT_EQ(finished.jig_hold.hold->channel, kWornRelay);
      EXPECT_FALSE(finished.jig_warnings.empty());
    }
    if (record.result.outcome != record::Outcome::kFail) continue;
    const auto& faults = record.result.faults;
    if (std::any_of(faults.begin(), faults.end(), OnTheWornRelay)) worn_fails.push_back(record.id);
    if (!finished.jig_hold.suspect) ++rejects;
  }
  std::cout << "held at scan " << Said(held_at) << "; " << worn_fails.size()
            << " FAILs on relay 5 before it; " << rejects << " good units rejected; " << refused
            << " scans refused" << std::endl;
  RecordProperty("held_at_scan", held_at.value_or(0));
  RecordProperty("good_units_rejected", rejects);
  ASSERT_TRUE(held_at) << "the wear never held the jig";
  EXPECT_EQ(refused, 100 - *held_at);
  {
    auto results = store::ResultsStore::Open(where, store::ForAdding(where));
    ASSERT_TRUE(results);
    QSqlDatabase database = (*results)->Database();
    for (const QString& id : worn_fails) {
      EXPECT_TRUE(Checked(store::IsSuspect(database, id))) << "a FAIL on the worn relay rejected";
    }
    // A fresh known-good module, marked in: the jig tests again, and the units pass.
    ASSERT_TRUE((*results)->MarkJig({"J1",
                                     store::JigMarkKind::kModuleReplaced,
                                     "R-78",
                                     "S1",
                                     QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                                     {}}));
  }
  simulator.PlaceOnJig(fresh);
  EXPECT_FALSE(held());
  for (int n = 101; n <= 105; ++n) {
    const auto [record, finished] = scan(n, "R-78");
    const auto& faults = record.result.faults;
    EXPECT_FALSE(std::any_of(faults.begin(), faults.end(), OnTheWornRelay)) << n;
    EXPECT_FALSE(finished.jig_hold.hold) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, JigDrift, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
}  // namespace kovit::finish
