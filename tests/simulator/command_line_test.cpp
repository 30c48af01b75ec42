// kovit-simulator's command line, run as the operator runs it: a process, no display.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "production/loopback_run.h"
#include "serial/posix_serial_device.h"
#include "testkit/run_program.h"
#include "tests/production/test_limits.h"

extern char** environ;

namespace {

struct Outcome {
  int exit_status;
  std::string output;  // what it printed, standard output then standard error
};

// The arguments are split at spaces, as the cases are written.
Outcome RunSimulator(const std::string& arguments) {
  std::vector<std::string> words;
  std::istringstream split(arguments);
  for (std::string word; split >> word;) words.push_back(word);
  const auto outcome = kovit::testing::RunProgram(KOVIT_SIMULATOR_PATH, words);
  return {outcome.exit_status, outcome.out + outcome.err};
}

TEST(SimulatorCommandLine, RefusesWhatItCannotUseWithOneClearLine) {
  const std::string script = ::testing::TempDir() + "kovit-bad-script";
  std::ofstream(script) << "# at ms, inputs\n0 0x01\n40 zz\n";
  const struct {
    std::string arguments;
    std::string says;
  } cases[] = {
      {"--inputs abc", "kovit-simulator: --inputs must be a number from 0 to 255, not 'abc'\n"},
      {"--inputs 0x1FF", "kovit-simulator: --inputs must be a number from 0 to 255, not '0x1FF'\n"},
      {"--extra-replies -3",
       "kovit-simulator: --extra-replies must be a number from 0 to 1000, not '-3'\n"},
      {"--extra-replies 2147483647",
       "kovit-simulator: --extra-replies must be a number from 0 to 1000, not '2147483647'\n"},
      {"--reply-delay abc",
       "kovit-simulator: --reply-delay must be a number of milliseconds from 0 to 10000, not "
       "'abc'\n"},
      {"--flip 256", "kovit-simulator: --flip must be a number from 0 to 255, not '256'\n"},
      {"--garbage 1,x", "kovit-simulator: --garbage takes bytes from 0 to 255, not 'x'\n"},
      {"--script " + script,
       "kovit-simulator: " + script + ": line 3: 'zz' is no inputs byte (0 to 255)\n"},
      {"--script /nonexistent/script",
       "kovit-simulator: cannot use the script: cannot read /nonexistent/script: No such file or "
       "directory\n"},
      {"--script /tmp", "kovit-simulator: cannot use the script: /tmp is a folder, not a file\n"},
      // A leading zero is no octal: 08 and 010 are numbers like any other.
      {"--inputs 0256", "kovit-simulator: --inputs must be a number from 0 to 255, not '0256'\n"},
      {"--jig --stuck 3:2",
       "kovit-simulator: --stuck takes CH:0 or CH:1 with CH 1 to 8, not '3:2'\n"},
      {"--jig --bridge 4,4",
       "kovit-simulator: --bridge takes two different channels A,B from 1 to 8, not '4,4'\n"},
      {"--jig --swap 0,9",
       "kovit-simulator: --swap takes two different channels A,B from 1 to 8, not '0,9'\n"},
      {"--jig --slow 9:10",
       "kovit-simulator: --slow takes CH:MS with CH 1 to 8 and MS 0 to 10000, not '9:10'\n"},
      {"--jig --chatter x", "kovit-simulator: --chatter takes a channel from 1 to 8, not 'x'\n"},
      {"--jig --operate 2000",
       "kovit-simulator: --operate must be a number of milliseconds from 0 to 1000, not '2000'\n"},
      {"--chatter 3", "kovit-simulator: the jig's options need --jig\n"},
      {"--wear 5:1@0", "kovit-simulator: the jig's options need --jig\n"},
      {"--jig --scatter 5:abc",
       "kovit-simulator: --scatter takes CH:SD with CH 1 to 8 and SD 0 to 1000 ms, not '5:abc'\n"},
      // Scatter is drawn to the microsecond: a fourth decimal is no finer time.
      {"--jig --scatter 5:0.0004",
       "kovit-simulator: --scatter takes CH:SD with CH 1 to 8 and SD 0 to 1000 ms, not "
       "'5:0.0004'\n"},
      {"--jig --scatter 9:0.4",
       "kovit-simulator: --scatter takes CH:SD with CH 1 to 8 and SD 0 to 1000 ms, not '9:0.4'\n"},
      {"--jig --scatter 5:-0.4",
       "kovit-simulator: --scatter takes CH:SD with CH 1 to 8 and SD 0 to 1000 ms, not '5:-0.4'\n"},
      {"--jig --wear 5:0.05",
       "kovit-simulator: --wear takes CH:MS@OPS with CH 1 to 8, MS 0 to 1000 and OPS 0 to "
       "1000000000, not '5:0.05'\n"},
      {"--jig --wear 5:1000.5@10",
       "kovit-simulator: --wear takes CH:MS@OPS with CH 1 to 8, MS 0 to 1000 and OPS 0 to "
       "1000000000, not '5:1000.5@10'\n"},
      {"--jig --seed x",
       "kovit-simulator: --seed must be a number from 0 to 1000000000000000000, not 'x'\n"},
      {"--answer-polls -1",
       "kovit-simulator: --answer-polls must be a number from 0 to 1000000000, not '-1'\n"},
      {"--bogus", "kovit-simulator: Unknown option 'bogus'.\n"},
      {"--echo=yes", "kovit-simulator: Unexpected value after '--echo'.\n"},
      {"--echo --flip 300", "kovit-simulator: --flip must be a number from 0 to 255, not '300'\n"},
      {"stray", "kovit-simulator: unexpected argument 'stray'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = RunSimulator(c.arguments);
    EXPECT_EQ(outcome.exit_status, 2);
    EXPECT_EQ(outcome.output, c.says);
  }
}

TEST(SimulatorCommandLine, HelpNeedsNoDisplay) {
  const Outcome outcome = RunSimulator("--help");
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.output.rfind("Usage: kovit-simulator [options]\n", 0), 0u) << outcome.output;
}

// Without a display the programs with windows say so and exit 2; help needs none.
TEST(ProgramsWithWindows, SayPlainlyThatTheyNeedADisplay) {
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    int exit_status;
    std::string says;
  } cases[] = {
      {KOVIT_SIMULATOR_PATH, {}, 2, "kovit-simulator: needs a display"},
      {KOVIT_DEMO_PATH, {}, 2, "kovit-demo: needs a display"},
      {KOVIT_DEMO_PATH, {"--help"}, 0, "Usage: kovit-demo [options]"},
      {KOVIT_SIMULATOR_PATH, {"--help-all"}, 0, "Usage: kovit-simulator [options]"},
      {KOVIT_DEMO_PATH, {"--bogus"}, 2, "kovit-demo: Unknown option 'bogus'."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + (c.arguments.empty() ? "" : " " + c.arguments[0]));
    const auto outcome = kovit::testing::RunProgram(c.program, c.arguments);
    EXPECT_EQ(outcome.exit_status, c.exit_status);
    EXPECT_NE((outcome.out + outcome.err).find(c.says), std::string::npos)
        << outcome.out << outcome.err;
  }
}

TEST(SimulatorCommandLine, PortThatCannotBeOpenedSaysWhyAndFails) {
  const Outcome outcome = RunSimulator("--headless --alarm-port /nonexistent/tty");
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.output,
            "kovit-simulator: cannot open /nonexistent/tty: No such file or directory\n");
}

namespace signals {

// A headless simulator as a process: its two paths, read from its first lines.
struct RunningSimulator {
  pid_t pid = -1;
  std::string alarm;
  std::string relay;
  int output = -1;  // its standard output, when kept open
};

// Starts it; with `keep_output` its standard output stays open for it to print the traffic
// on (else, once it has printed its paths, its next print ends it as a closed output does).
RunningSimulator Start(const std::vector<std::string>& extra = {}, bool keep_output = false) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<std::string> words{KOVIT_SIMULATOR_PATH, "--headless"};
  words.insert(words.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  char* program = argv[0];
  RunningSimulator running;
  posix_spawn(&running.pid, program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char chunk[256];
  ssize_t got = 0;
  while (text.find("relay module: ") == std::string::npos ||
         text.find('\n', text.find("relay module: ")) == std::string::npos) {
    if ((got = ::read(out[0], chunk, sizeof chunk)) <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  if (keep_output) {
    running.output = out[0];
  } else {
    ::close(out[0]);
  }
  const auto path = [&](const std::string& label) {
    const auto at = text.find(label);
    if (at == std::string::npos) return std::string();
    const auto start = at + label.size();
    return text.substr(start, text.find('\n', start) - start);
  };
  running.alarm = path("alarm module: ");
  running.relay = path("relay module: ");
  return running;
}

// Every signal that ends the simulator and can be caught removes its links: a link left
// behind points at a pseudo-terminal the system hands out again.
TEST(SimulatorSignals, RemoveTheLinksOnEveryCatchableSignal) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) {
    SCOPED_TRACE(signal);
    const RunningSimulator running = Start();
    ASSERT_FALSE(running.alarm.empty());
    ASSERT_TRUE(std::filesystem::is_symlink(running.alarm));
    ::kill(running.pid, signal);
    int status = 0;
    ::waitpid(running.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal itself, without cleaning up";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(running.alarm).parent_path()));
  }
}

// KILL cannot be caught: the next simulator sweeps away what a killed one left.
TEST(SimulatorSignals, LinksLeftByAKilledSimulatorGoWhenTheNextStarts) {
  const RunningSimulator killed = Start();
  ASSERT_FALSE(killed.alarm.empty());
  ::kill(killed.pid, SIGKILL);
  ::waitpid(killed.pid, nullptr, 0);
  const auto folder = std::filesystem::path(killed.alarm).parent_path();
  ASSERT_TRUE(std::filesystem::is_symlink(killed.alarm));
  const RunningSimulator next = Start();
  EXPECT_FALSE(std::filesystem::exists(folder));
  ::kill(next.pid, SIGTERM);
  ::waitpid(next.pid, nullptr, 0);
}

// The jig's wear as the operator asks for it, seen by a real run: relay 5 operates four times
// in a quick run (on, off, on, off), so with --wear 5:20@4 the first run is unworn and the
// second run's operations 5 to 8 take 20, 40, 60 and 80 ms longer. Its last step opens
// relay 5 in 4 + 80 = 84 ms; the first run's in 4 ms. The earliest bound of a settle time
// lies at most a poll's gap before the true time; the relay byte's way to the simulator adds
// after it whatever a busy machine makes it wait (7.4 ms seen on CI). A wear counted one
// operation early or late moves these times by 20 ms, so 15 ms either way still tells it.
TEST(SimulatorJigOptions, WearSlowsTheRelayInARealRun) {
  const RunningSimulator running =
      Start({"--jig", "--wear", "5:20@4", "--scatter", "3:0.4", "--seed", "11"}, true);
  ASSERT_FALSE(running.alarm.empty());
  // The traffic it prints is read away, so that a full pipe never holds it up; it is ended
  // however the test ends.
  std::thread drain([fd = running.output] {
    char chunk[4096];
    while (::read(fd, chunk, sizeof chunk) > 0) {
    }
  });
  // Undone in reverse: the simulator ended, then its output read to the end and closed.
  const auto closed = std::unique_ptr<const RunningSimulator, void (*)(const RunningSimulator*)>(
      &running, [](const RunningSimulator* r) { ::close(r->output); });
  const auto drained = std::unique_ptr<std::thread, void (*)(std::thread*)>(
      &drain, [](std::thread* t) { t->join(); });
  const auto ended = std::unique_ptr<const RunningSimulator, void (*)(const RunningSimulator*)>(
      &running, [](const RunningSimulator* r) {
        ::kill(r->pid, SIGTERM);
        ::waitpid(r->pid, nullptr, 0);
      });
  const kovit::record::JigSetup setup{running.alarm,
                                      running.relay,
                                      {},
                                      kovit::record::PatternSet::kQuick,
                                      kovit::testing::kBusyMachineLimits};
  std::atomic<bool> stop{false};
  std::vector<double> last_step_ms;  // relay 5's opening in the last step, run by run
  for (int run = 1; run <= 2; ++run) {
    kovit::serial::PosixSerialDevice device;
    const auto result = kovit::production::RunLoopback(device, setup, stop);
    ASSERT_FALSE(result.error) << result.error->where << ": " << result.error->text;
    ASSERT_EQ(result.steps.size(), 4u);
    const auto& channel_5 = result.steps[3].channels[4];
    ASSERT_TRUE(channel_5.settled_after);
    last_step_ms.push_back(
        std::chrono::duration<double, std::milli>(*channel_5.settled_after).count());
  }
  constexpr double kSlack = 15;
  EXPECT_LT(last_step_ms[0], 4 + kSlack);
  EXPECT_GT(last_step_ms[1], 84 - kSlack);
  EXPECT_LT(last_step_ms[1], 84 + kSlack);
}

}  // namespace signals

namespace echo {

// With --echo the alarm line sends back every byte it is sent, a poll ahead of its reply.
TEST(SimulatorEcho, AlarmLineSendsBackWhatItIsSent) {
  const signals::RunningSimulator running = signals::Start({"--echo", "--inputs", "0x3C"});
  ASSERT_FALSE(running.alarm.empty());
  kovit::serial::PosixSerialDevice device;
  const auto alarm = device.Open(running.alarm).handle;
  ASSERT_NE(alarm, kovit::serial::kInvalidPortHandle);
  ASSERT_EQ(device.Configure(alarm).status, kovit::serial::SerialDevice::ConfigureStatus::kDone);
  const auto heard = [&](std::size_t count) {
    std::vector<std::uint8_t> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::uint8_t chunk[8];
      const auto read = device.ReadWithin(alarm, chunk, std::chrono::milliseconds(100));
      got.insert(got.end(), chunk, chunk + read.count);
    }
    return got;
  };
  ASSERT_EQ(device.WriteByte(alarm, 0x55).status,
            kovit::serial::SerialDevice::WriteStatus::kWritten);
  EXPECT_EQ(heard(1), std::vector<std::uint8_t>{0x55});
  ASSERT_EQ(device.WriteByte(alarm, 0xAA).status,
            kovit::serial::SerialDevice::WriteStatus::kWritten);
  EXPECT_EQ(heard(2), (std::vector<std::uint8_t>{0xAA, 0x3C}));
  device.Close(alarm);
  ::kill(running.pid, SIGTERM);
  ::waitpid(running.pid, nullptr, 0);
}

}  // namespace echo
}  // namespace
