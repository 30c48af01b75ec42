// kovit-production-test run as the line runs it, against the jig simulator.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/run_program.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::production {

using namespace kovit::record;
namespace {

using testing::RunProgram;

class ProductionCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of each test's own: the tests run side by side.
    out_ = ::testing::TempDir() + "kovit-records-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(out_);
  }
  void TearDown() override { std::filesystem::remove_all(out_); }

  testing::ProgramOutcome Run(const std::vector<std::string>& extra) {
    std::vector<std::string> arguments{"--alarm-port", simulator_.AlarmPath(), "--relay-port",
                                       simulator_.RelayPath(), "--out", out_, "--station", "line-1",
                                       // Wide limits: the machine is shared and busy.
                                       "--settle-limit", "200", "--step-limit", "600"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunProgram(KOVIT_PRODUCTION_TEST, arguments);
  }
  std::vector<std::string> Records() const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(out_)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(out_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  simulator::ModuleSimulator simulator_;
  std::string out_;
};

TEST_F(ProductionCommandLine, GoodPairPassesAndWritesBothRecords) {
  simulator_.PlaceOnJig({});
  const auto outcome = Run({"--alarm-serial", "A1", "--relay-serial", "R1"});
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_EQ(outcome.out.rfind("PASS\n", 0), 0u) << outcome.out;
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].rfind("A1_R1_", 0), 0u);
  EXPECT_TRUE(records[0].ends_with(".json"));
  EXPECT_TRUE(records[1].ends_with(".xml"));
  EXPECT_NE(outcome.out.find("record: " + out_ + "/" + records[0]), std::string::npos);
  // A line per step on standard error when it is no terminal.
  EXPECT_NE(outcome.err.find("step 18/18 relays FF expected FF read FF ok"), std::string::npos)
      << outcome.err;
}

TEST_F(ProductionCommandLine, FaultyPairFailsNamingTheChannel) {
  simulator::JigSettings jig;
  jig.bridged = {{4, 5}};
  simulator_.PlaceOnJig(jig);
  const auto outcome = Run({"--alarm-serial", "A2", "--relay-serial", "R2", "--patterns", "full"});
  EXPECT_EQ(outcome.exit_status, 1) << outcome.err;
  EXPECT_NE(outcome.out.find("FAIL\nchannels 4 and 5 bridged (wired-OR)\n"), std::string::npos)
      << outcome.out;
  EXPECT_EQ(Records().size(), 2u);
}

TEST_F(ProductionCommandLine, StationThatCannotTestIsAnErrorWithARecord) {
  simulator_.PlaceOnJig({});
  simulator_.SetAlarmBehaviour({std::chrono::microseconds(0), true, 0, {}, 0, {}});
  const auto outcome = Run({"--alarm-serial", "A3", "--relay-serial", "R3"});
  EXPECT_EQ(outcome.exit_status, 2) << outcome.err;
  EXPECT_EQ(outcome.out.rfind("ERROR\nfirst poll: no reply from the alarm module", 0), 0u)
      << outcome.out;
  ASSERT_EQ(Records().size(), 2u);
  QFile json(QString::fromStdString(out_ + "/" + Records()[0]));
  ASSERT_TRUE(json.open(QIODevice::ReadOnly));
  const QJsonObject record = QJsonDocument::fromJson(json.readAll()).object();
  EXPECT_EQ(record["outcome"].toString(), "ERROR");
  EXPECT_EQ(record["error"]["where"].toString(), "first poll");
}

// A PASS whose records are not kept is no PASS: the run is the station's ERROR, the outcome
// it measured is told beside the reason, and nothing of it is left behind.
TEST_F(ProductionCommandLine, RecordThatCannotBeWrittenIsAnErrorAndTheOutcomeStillShows) {
  simulator_.PlaceOnJig({});
  // The records folder is taken by a file (root writes into any folder, even a locked one).
  std::ofstream(out_) << "in the way\n";
  const auto outcome = Run({"--alarm-serial", "A4", "--relay-serial", "R4"});
  EXPECT_EQ(outcome.exit_status, 2);
  EXPECT_EQ(outcome.out, "ERROR\n") << outcome.out;
  EXPECT_NE(outcome.err.find("ERROR: the run (PASS) was not kept: cannot make the folder " + out_),
            std::string::npos)
      << outcome.err;
}

// Relays that may still be on are no PASS: the station's ERROR says so, and the record keeps
// what the steps measured.
TEST_F(ProductionCommandLine, RelaysThatCouldNotBeSwitchedOffAreAnError) {
  simulator::JigSettings jig;
  // Relay 8 moves only in the last quick step, and slowly: time to pull the relay line.
  jig.slow = {{8, std::chrono::milliseconds(500)}};
  simulator_.PlaceOnJig(jig);
  testing::ProgramOutcome outcome;
  std::thread run([&] {
    outcome = Run({"--alarm-serial", "A6", "--relay-serial", "R6", "--patterns", "quick",
                   "--settle-limit", "1000", "--step-limit", "3000"});
  });
  const auto last_step_began = [&] {
    for (const auto& [at, byte] : simulator_.RelayBytes()) {
      if (byte == 0x80) return true;
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!last_step_began() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool pulled = last_step_began();
  if (pulled) simulator_.Unplug(simulator::Line::kRelay);
  run.join();
  ASSERT_TRUE(pulled) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.exit_status, 2) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.out.rfind("ERROR\n", 0), 0u) << outcome.out;
  EXPECT_NE(outcome.err.find("the relays may still be on"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("(the steps measured PASS)"), std::string::npos) << outcome.err;
  ASSERT_EQ(Records().size(), 2u);
  QFile json(QString::fromStdString(out_ + "/" + Records()[0]));
  ASSERT_TRUE(json.open(QIODevice::ReadOnly));
  const QJsonObject record = QJsonDocument::fromJson(json.readAll()).object();
  EXPECT_EQ(record["outcome"].toString(), "ERROR");
  EXPECT_EQ(record["measured_outcome"].toString(), "PASS");
  EXPECT_EQ(record["error"]["where"].toString(), "end");
}

// Serial numbers name files: anything else is refused before a port is touched.
TEST_F(ProductionCommandLine, BadSerialNumbersAreUsageErrorsBeforeAnyPortIsTouched) {
  simulator_.PlaceOnJig({});
  const std::string cases[] = {"",   "../up",  "a/b", "two words", "x;rm", std::string(65, '1'),
                               "..", "tab\tin"};
  for (const std::string& serial : cases) {
    SCOPED_TRACE(serial);
    for (const bool alarm_side : {true, false}) {
      const auto outcome = Run({"--alarm-serial", alarm_side ? serial : "A5", "--relay-serial",
                                alarm_side ? "R5" : serial});
      EXPECT_EQ(outcome.exit_status, 64);
      EXPECT_NE(outcome.err.find(alarm_side ? "--alarm-serial" : "--relay-serial"),
                std::string::npos)
          << outcome.err;
    }
  }
  EXPECT_EQ(simulator_.AlarmBytesReceived(), 0u);
  EXPECT_EQ(simulator_.RelayByteCount(), 0u);
  EXPECT_TRUE(Records().empty());
}

TEST_F(ProductionCommandLine, OtherUsageErrorsExitWith64) {
  const std::vector<std::string> cases[] = {
      {"--alarm-serial", "A", "--relay-serial", "R", "--patterns", "slow"},
      {"--alarm-serial", "A", "--relay-serial", "R", "--known-good", "both"},
      {"--alarm-serial", "A", "--relay-serial", "R", "--confirm", "0"},
      {"--alarm-serial", "A", "--relay-serial", "R", "--wiring", "/nonexistent"},
      {"--alarm-serial", "A"},
      {"--bogus"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments.back());
    EXPECT_EQ(Run(arguments).exit_status, 64);
  }
  EXPECT_EQ(simulator_.AlarmBytesReceived(), 0u);
}

}  // namespace
}  // namespace kovit::production
