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
#include <optional>
#include <thread>

#include "page/run_words.h"
#include "record/record_reader.h"
#include "testkit/run_program.h"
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
                                       // Wide limits: the machine is shared and busy, and
                                       // the simulator's replies wait for it.
                                       "--settle-limit", "200", "--step-limit", "600",
                                       "--reply-timeout", "250"};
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

// A store named in a folder that is not there is a mistyped name: the run is refused with
// the reason before either port is touched, and no folder is made.
TEST_F(ProductionCommandLine, StoreInAFolderThatIsNotThereIsRefusedBeforeAnyPortIsTouched) {
  simulator_.PlaceOnJig({});
  const std::string typo = out_ + "-typo";
  std::filesystem::remove_all(typo);
  const auto outcome =
      Run({"--alarm-serial", "A6", "--relay-serial", "R6", "--store", typo + "/results.sqlite"});
  EXPECT_EQ(outcome.exit_status, 2);
  EXPECT_NE(outcome.err.find("cannot use the store: there is no folder " + typo), std::string::npos)
      << outcome.err;
  EXPECT_FALSE(std::filesystem::exists(typo)) << "the store's folder was made";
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

// Each of the program's tasks (a test run, --report, --import, --page) takes options of its
// own: one given with another task would be ignored there without a word, so it is refused,
// named, before a port, a store or a page is touched.
TEST_F(ProductionCommandLine, OptionsOfAnotherTaskAreUsageErrorsNamingThem) {
  simulator_.PlaceOnJig({});
  ASSERT_EQ(Run({"--alarm-serial", "A6", "--relay-serial", "R6"}).exit_status, 0);
  const std::string record = out_ + "/" + Records()[0];
  // A store to report from, made by importing an empty folder.
  const std::string empty = out_ + "/empty";
  const std::string store = out_ + "/results.sqlite";
  std::filesystem::create_directories(empty);
  ASSERT_EQ(RunProgram(KOVIT_PRODUCTION_TEST, {"--import", empty, "--store", store}).exit_status,
            0);
  const std::size_t polls = simulator_.AlarmBytesReceived();
  const std::size_t relay_bytes = simulator_.RelayByteCount();
  const auto files = Records();

  struct Case {
    std::vector<std::string> arguments;
    bool with_ports;  // given the pair's ports, as a test run is
    std::string said;
  };
  const Case cases[] = {
      {{"--report", "yield", "--import", empty, "--store", store},
       false,
       "--report and --import cannot be given together"},
      {{"--import", empty, "--page", record},
       false,
       "--import and --page cannot be given together"},
      {{"--page", record, "--alarm-port", "/dev/null"},
       false,
       "--alarm-port goes with a test run, not with --page"},
      {{"--page", record, "--alarm-serial", "A6"}, false, "--alarm-serial goes with a test run"},
      {{"--page", record, "--patterns", "quick"}, false, "--patterns goes with a test run"},
      {{"--page", record, "--wiring", "/nonexistent"}, false, "--wiring goes with a test run"},
      {{"--page", record, "--jig", "J1"}, false, "--jig goes with a test run"},
      {{"--page", record, "--settle-limit", "50"}, false, "--settle-limit goes with a test run"},
      {{"--page", record, "--store", store},
       false,
       "--store goes with a test run or --report or --import or --forward or --upgrade-store or "
       "--archive or --mark-jig or --release-jig, not with --page"},
      // A port, a jig or a station named "" is no set-up a run can use.
      {{"--alarm-port", "", "--relay-port", "/dev/null", "--alarm-serial", "A6", "--relay-serial",
        "R6"},
       false,
       "--alarm-port is given empty"},
      {{"--alarm-port", "/dev/null", "--relay-port", " ", "--alarm-serial", "A6", "--relay-serial",
        "R6"},
       false,
       "--relay-port is given empty"},
      {{"--alarm-serial", "A6", "--relay-serial", "R6", "--jig", ""}, true, "--jig is given empty"},
      {{"--alarm-serial", "A6", "--relay-serial", "R6", "--station", ""},
       true,
       "--station is given empty"},
      {{"--mark-jig", "serviced", "--jig", "", "--store", store}, false, "--jig is given empty"},
      {{"--alarm-serial", "A6", "--relay-serial", "R6", "--alike-fails", "-1"},
       true,
       "--alike-fails must be a whole number from 0 to 20, not '-1'"},
      {{"--alarm-serial", "A6", "--relay-serial", "R6", "--alike-fails", "21"},
       true,
       "--alike-fails must be a whole number from 0 to 20, not '21'"},
      {{"--alarm-serial", "A6", "--relay-serial", "R6", "--alike-fails", "three"},
       true,
       "--alike-fails must be a whole number"},
      {{"--alarm-serial", "A6", "--relay-serial", "R6", "--reason", "checked"},
       true,
       "--reason goes with --release-jig, not with a test run"},
      // A release is kept with who gave it and why.
      {{"--release-jig", "J1", "--operator", "Engineer", "--store", store},
       false,
       "--release-jig needs --reason"},
      {{"--release-jig", "J1", "--reason", "wire re-soldered", "--store", store},
       false,
       "--release-jig needs --operator"},
      {{"--release-jig", "J1", "--reason", " ", "--operator", "Engineer", "--store", store},
       false,
       "--release-jig needs --reason"},
      {{"--release-jig", "J1", "--reason", "checked", "--operator", "Engineer", "--alike-fails",
        "2", "--store", store},
       false,
       "--alike-fails goes with a test run, not with --release-jig"},
      {{"--report", "yield", "--store", store, "--alarm-serial", "A6"},
       false,
       "--alarm-serial goes with a test run, not with --report"},
      {{"--report", "yield", "--store", store, "--out", out_},
       false,
       "--out goes with a test run or --page or --archive, not with --report"},
      {{"--report", "yield", "--store", store, "--before", "2026-12-01"},
       false,
       "--before goes with --archive, not with --report"},
      {{"--upgrade-store", "--store", store, "--since", "2026-12-01"},
       false,
       "--since goes with --report, not with --upgrade-store"},
      {{"--archive", "--import", empty, "--store", store},
       false,
       "--archive and --import cannot be given together"},
      {{"--import", empty, "--store", store, "--since", "2026-12-01"},
       false,
       "--since goes with --report, not with --import"},
      {{"--alarm-serial", "A6", "--relay-serial", "R6", "--format", "csv"},
       true,
       "--format goes with --report, not with a test run"},
      {{"--alarm-serial", "A6", "--relay-serial", "R6", "--until", "2026-12-01"},
       true,
       "--until goes with --report, not with a test run"},
      // A report over no day at all would come out empty, as if nothing had been tested.
      {{"--report", "yield", "--since", "2026-12-10", "--until", "2026-12-01", "--store", store},
       false,
       "--since 2026-12-10 is after --until 2026-12-01"},
      {{"--report", "channels", "--until", "2026-12-01", "--store", store},
       false,
       "is after --until 2026-12-01"},
      // Nothing at all: where to look, rather than the first of a run's missing options.
      {{}, false, "kovit-production-test: nothing to do; 'kovit-production-test --help'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    const auto outcome =
        c.with_ports ? Run(c.arguments) : RunProgram(KOVIT_PRODUCTION_TEST, c.arguments);
    EXPECT_EQ(outcome.exit_status, 64) << outcome.out;
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_EQ(simulator_.AlarmBytesReceived(), polls);
  EXPECT_EQ(simulator_.RelayByteCount(), relay_bytes);
  EXPECT_EQ(Records(), files) << "no page, record or store made";
}

// The command line says a run's marginal inputs and a slow adapter in the very words of the
// station's window and the page, read here from the run's own record.
TEST_F(ProductionCommandLine, MarginsAndLatencyInTheWordsOfThePage) {
  struct Case {
    const char* serial;
    simulator::JigSettings jig;
    std::chrono::microseconds reply_delay;
    std::vector<std::string> extra;
    bool marginal;      // a margin line expected
    bool slow_adapter;  // the latency line expected
    // The system's language of the program: its page speaks it, its command line English.
    const char* language;
  };
  simulator::JigSettings slow_relay;
  // Within the settle limit of 200 ms, past the 80 % share.
  slow_relay.slow = {{3, std::chrono::milliseconds(175)}};
  const Case cases[] = {
      {"7", slow_relay, std::chrono::microseconds(0), {"--patterns", "quick"}, true, false, "C"},
      {"8", {}, std::chrono::milliseconds(6), {"--latency-limit", "2"}, false, true, "C"},
      {"9",
       slow_relay,
       std::chrono::milliseconds(6),
       {"--patterns", "quick", "--latency-limit", "2"},
       true,
       true,
       "ru_RU.UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    const std::optional<QByteArray> language =
        qEnvironmentVariableIsSet("LC_ALL") ? std::optional(qgetenv("LC_ALL")) : std::nullopt;
    qputenv("LC_ALL", c.language);
    simulator_.PlaceOnJig(c.jig);
    simulator::AlarmBehaviour behaviour;
    behaviour.reply_delay = c.reply_delay;
    simulator_.SetAlarmBehaviour(behaviour);
    std::vector<std::string> arguments{"--alarm-serial", std::string("A") + c.serial,
                                       "--relay-serial", std::string("R") + c.serial};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const auto outcome = Run(arguments);
    if (language) {
      qputenv("LC_ALL", *language);
    } else {
      qunsetenv("LC_ALL");
    }
    EXPECT_EQ(outcome.exit_status, 0) << outcome.out << outcome.err;

    const auto records = Records();
    const auto json = std::find_if(records.begin(), records.end(), [&](const std::string& name) {
      return name.rfind(std::string("A") + c.serial + "_", 0) == 0 && name.ends_with(".json");
    });
    ASSERT_NE(json, records.end());
    QFile file(QString::fromStdString(out_ + "/" + *json));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto record = RecordFromJson(file.readAll());
    ASSERT_TRUE(record) << record.error().text.toStdString();

    const QStringList margins = page::MarginsInWords(*record);
    EXPECT_EQ(!margins.isEmpty(), c.marginal) << outcome.out;
    for (const QString& words : margins) {
      EXPECT_NE(outcome.out.find(words.toStdString() + "\n"), std::string::npos)
          << words.toStdString() << "\n"
          << outcome.out;
    }
    const QString latency = page::LatencyInWords(record->result.latency, record->setup.limits);
    EXPECT_EQ(!latency.isEmpty(), c.slow_adapter) << outcome.err;
    if (!latency.isEmpty()) {
      EXPECT_NE(outcome.err.find("kovit-production-test: warning: " + latency.toStdString() + "\n"),
                std::string::npos)
          << outcome.err;
    }
  }
}

// Every spelling of help that --help lists shows the options, whatever else is on the line.
TEST_F(ProductionCommandLine, HelpInEverySpellingListsTheOptions) {
  for (const char* help : {"-h", "--help", "--help-all"}) {
    SCOPED_TRACE(help);
    const auto outcome = RunProgram(KOVIT_PRODUCTION_TEST, {help, "--page", "x.json"});
    EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("--latency-limit <ms>"), std::string::npos) << outcome.out;
  }
}

}  // namespace
}  // namespace kovit::production
