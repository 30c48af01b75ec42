// kovit-production-test on a jig whose wire to input 5 is broken, as a line meets it: every
// pair put on it reads input 5 stuck at 0. The third FAIL holds the jig; the fourth pair is
// refused untested (no byte on the lines, no record, no run); the three are suspect; the hold
// lasts from one program's start to the next, the reports show it, and a mark frees it. On a
// SQLite store and on a PostgreSQL database of the test's own.
#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/results_store.h"
#include "testkit/run_program.h"
#include "tests/store/checked.h"
#include "tests/store/own_database.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::production {
namespace {

using testing::ProgramOutcome;
using testing::RunProgram;

class HeldJig : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // A folder of the test's own: the tests run side by side.
    out_ = folder_.filePath("records").toStdString();
    if (GetParam()) {
      database_ = std::make_unique<testing::OwnDatabase>("kovit_held");
      if (!database_->Ready()) GTEST_SKIP() << database_->WhyNot();
      store_ = database_->Address().toStdString();
      // Made as the line's owner makes it; the runs only add to it.
      ASSERT_TRUE(testing::Checked(
          store::ResultsStore::Open(QString::fromStdString(store_), store::OpenMode::kCreate)));
    } else {
      store_ = folder_.filePath("results.sqlite").toStdString();
    }
  }

  ProgramOutcome Test(const std::string& alarm, const std::string& relay) {
    return RunProgram(
        KOVIT_PRODUCTION_TEST,
        {"--alarm-port", simulator_.AlarmPath(), "--relay-port", simulator_.RelayPath(), "--out",
         out_, "--station", "line-1", "--jig", "J1", "--store", store_, "--alarm-serial", alarm,
         "--relay-serial", relay, "--patterns", "quick",
         // Wide limits: the machine is shared and busy.
         "--settle-limit", "200", "--step-limit", "600", "--reply-timeout", "250"});
  }
  ProgramOutcome Command(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--store", store_});
    return RunProgram(KOVIT_PRODUCTION_TEST, arguments);
  }
  std::size_t Records() const {
    if (!std::filesystem::exists(out_)) return 0;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out_)) ++files;
    return files;
  }

  QTemporaryDir folder_;
  std::unique_ptr<testing::OwnDatabase> database_;
  std::string store_;
  std::string out_;
  simulator::ModuleSimulator simulator_;
};

TEST_P(HeldJig, ABrokenWireHoldsTheJigAtTheThirdFailAndTheFourthPairIsNotTested) {
  simulator::JigSettings broken;
  broken.stuck = {{5, false}};
  simulator_.PlaceOnJig(broken);
  for (const char* n : {"1", "2"}) {
    const auto outcome = Test(std::string("A") + n, std::string("R") + n);
    ASSERT_EQ(outcome.exit_status, 1) << outcome.out << outcome.err;
    EXPECT_EQ(outcome.out.find("held:"), std::string::npos) << outcome.out;
  }
  const auto third = Test("A3", "R3");
  // Still the FAIL it measured, kept as measured: a retest once the jig is checked.
  ASSERT_EQ(third.exit_status, 1) << third.err;
  EXPECT_EQ(third.out.rfind("FAIL\n", 0), 0u) << third.out;
  EXPECT_NE(third.out.find("suspect: measured on a jig that was failing"), std::string::npos)
      << third.out;
  EXPECT_NE(third.out.find("held: Jig J1 is stopped: 3 modules in a row: input 5 stuck at 0."),
            std::string::npos)
      << third.out;

  // A new program meets the hold in the store: nothing on the lines, no record, no run.
  const std::size_t polls = simulator_.AlarmBytesReceived();
  const std::size_t relay_bytes = simulator_.RelayByteCount();
  const std::size_t records = Records();
  const auto fourth = Test("A4", "R4");
  EXPECT_EQ(fourth.exit_status, 2);
  EXPECT_EQ(fourth.out, "ERROR\n");
  EXPECT_NE(fourth.err.find("ERROR: nothing was tested: Jig J1 is stopped: 3 modules in a row: "
                            "input 5 stuck at 0."),
            std::string::npos)
      << fourth.err;
  EXPECT_NE(fourth.err.find("--release-jig J1 --reason TEXT --operator NAME"), std::string::npos)
      << fourth.err;
  EXPECT_EQ(simulator_.AlarmBytesReceived(), polls);
  EXPECT_EQ(simulator_.RelayByteCount(), relay_bytes);
  EXPECT_EQ(Records(), records);
  // No run of the refused pair is in the store, and the report says so.
  const auto history = Command({"--report", "history", "--serial", "A4", "--format", "csv"});
  EXPECT_EQ(history.exit_status, 1) << history.out;
  EXPECT_EQ(history.out, "");
  EXPECT_NE(history.err.find("no run of A4 is in the store"), std::string::npos) << history.err;

  // The reports: the jig held at the station's latest run, the three pairs to retest.
  const auto stations = Command({"--report", "stations", "--format", "csv"});
  ASSERT_EQ(stations.exit_status, 0) << stations.err;
  EXPECT_NE(stations.out.find(",J1,since "), std::string::npos) << stations.out;
  EXPECT_NE(stations.out.find(": Jig J1 is stopped: 3 modules in a row"), std::string::npos)
      << stations.out;
  const auto suspects = Command({"--report", "suspects", "--format", "csv"});
  ASSERT_EQ(suspects.exit_status, 0) << suspects.err;
  for (const char* unit : {"\r\nA1,alarm,", "\r\nR1,relay,", "\r\nA2,alarm,", "\r\nR2,relay,",
                           "\r\nA3,alarm,", "\r\nR3,relay,"}) {
    EXPECT_NE(suspects.out.find(unit), std::string::npos) << unit << " in " << suspects.out;
  }
  // The yield measures the units, not the jig: every unit's first attempt is suspect (the CSV's
  // shares as fractions, none an empty field).
  const auto yield = Command({"--report", "yield", "--format", "csv", "--since", "2000-01-01"});
  EXPECT_NE(yield.out.find(",line-1,3,0,3,0,0,6,0,0,6,,"), std::string::npos) << yield.out;

  // A release needs the jig held: this one is, so marking it serviced frees it; a release
  // after that finds nothing to release.
  const auto marked = Command({"--mark-jig", "serviced", "--jig", "J1"});
  ASSERT_EQ(marked.exit_status, 0) << marked.err;
  const auto nothing = Command({"--release-jig", "J1", "--reason", "x", "--operator", "E"});
  EXPECT_EQ(nothing.exit_status, 1);
  EXPECT_NE(nothing.err.find("the jig J1 is not held"), std::string::npos) << nothing.err;
  simulator_.PlaceOnJig({});  // the wire mended
  const auto mended = Test("A5", "R5");
  EXPECT_EQ(mended.exit_status, 0) << mended.out << mended.err;
  // A retest of a suspect unit takes it off the list.
  EXPECT_EQ(Test("A1", "R1").exit_status, 0);
  const auto left = Command({"--report", "suspects", "--format", "csv"});
  EXPECT_EQ(left.out.find("\r\nA1,"), std::string::npos) << left.out;
  EXPECT_NE(left.out.find("\r\nA2,"), std::string::npos) << left.out;
}

TEST_P(HeldJig, AReleaseFreesTheJigAndIsKeptWithWhoAndWhy) {
  simulator::JigSettings broken;
  broken.stuck = {{5, false}};
  simulator_.PlaceOnJig(broken);
  for (const char* n : {"1", "2", "3"}) Test(std::string("A") + n, std::string("R") + n);
  ASSERT_EQ(Test("A4", "R4").exit_status, 2) << "the jig is not held";
  const auto released = Command({"--release-jig", "J1", "--reason", "wire re-soldered",
                                 "--operator", "Engineer", "--station", "bench-2"});
  ASSERT_EQ(released.exit_status, 0) << released.err;
  EXPECT_EQ(released.out.rfind("jig J1 released by Engineer at ", 0), 0u) << released.out;
  EXPECT_TRUE(released.out.ends_with(": wire re-soldered\n")) << released.out;
  simulator_.PlaceOnJig({});
  EXPECT_EQ(Test("A4", "R4").exit_status, 0);
}

TEST_P(HeldJig, AlikeFailsZeroNeverHolds) {
  simulator::JigSettings broken;
  broken.stuck = {{5, false}};
  simulator_.PlaceOnJig(broken);
  for (const char* n : {"1", "2", "3", "4"}) {
    const auto outcome =
        RunProgram(KOVIT_PRODUCTION_TEST, {"--alarm-port",    simulator_.AlarmPath(),
                                           "--relay-port",    simulator_.RelayPath(),
                                           "--out",           out_,
                                           "--jig",           "J1",
                                           "--store",         store_,
                                           "--alarm-serial",  std::string("A") + n,
                                           "--relay-serial",  std::string("R") + n,
                                           "--patterns",      "quick",
                                           "--alike-fails",   "0",
                                           "--settle-limit",  "200",
                                           "--step-limit",    "600",
                                           "--reply-timeout", "250"});
    EXPECT_EQ(outcome.exit_status, 1) << n << outcome.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, HeldJig, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
}  // namespace kovit::production
