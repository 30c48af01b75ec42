// The station's command line, answered as a process with no display: --help and --version
// print and end without a window, a mistake is said.
#include <gtest/gtest.h>

#include "testkit/run_program.h"

namespace {

TEST(StationCommandLine, HelpAndVersionNeedNoWindowAndAMistakeIsSaid) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--help"}, 0, "--version", ""},
      {{"--version"}, 0, "kovit-station ", ""},
      {{"--no-such-option"}, 2, "", "no-such-option"},
      {{"extra"}, 2, "", "unexpected argument 'extra'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const auto outcome = kovit::testing::RunProgram(KOVIT_STATION_PATH, c.arguments);
    EXPECT_EQ(outcome.exit_status, c.status) << outcome.err;
    EXPECT_NE(outcome.out.find(c.out), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("display"), std::string::npos) << outcome.err;
  }
}

}  // namespace
