// kovit-simulator's command line, run as the operator runs it: a process, no display.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"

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
      {"--answer-polls -1",
       "kovit-simulator: --answer-polls must be a number from 0 to 1000000000, not '-1'\n"},
      {"--bogus", "kovit-simulator: Unknown option 'bogus'.\n"},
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

TEST(SimulatorCommandLine, PortThatCannotBeOpenedSaysWhyAndFails) {
  const Outcome outcome = RunSimulator("--headless --alarm-port /nonexistent/tty");
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.output,
            "kovit-simulator: cannot open /nonexistent/tty: No such file or directory\n");
}

}  // namespace
