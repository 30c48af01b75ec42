/*
 * Checks which argument lists let the tester start, which end it at once, and with what exit
 * status. Each row is parsed on its own, and its ports are compared only if the parser returned a
 * run.
 */
#include "ui/command_line.h"

#include <gtest/gtest.h>

namespace kovit::ui {
namespace {

TEST(TesterCommandLine, AnswersOrRunsAsAsked) {
  // Status 0 goes with a run and with an answered request such as --help; 2 goes with a missing
  // value, an unknown option or a stray argument.
  const struct {
    QStringList arguments;
    bool runs;
    int exit_status;
    std::vector<std::string> ports;
  } cases[] = {
      {{"kovit-tester"}, true, 0, {}},
      {{"kovit-tester", "--port", "/tmp/kovit-a/alarm", "--port=/tmp/kovit-a/relay"},
       true,
       0,
       {"/tmp/kovit-a/alarm", "/tmp/kovit-a/relay"}},
      {{"kovit-tester", "-platform", "offscreen", "-reverse", "--port", "COM7"}, true, 0, {"COM7"}},
      {{"kovit-tester", "--help"}, false, 0, {}},
      // Listed by --help: answered, not taken for a run that opens the window.
      {{"kovit-tester", "--help-all"}, false, 0, {}},
      {{"kovit-tester", "--version"}, false, 0, {}},
      {{"kovit-tester", "--port"}, false, 2, {}},
      {{"kovit-tester", "--bogus"}, false, 2, {}},
      {{"kovit-tester", "/dev/ttyUSB0"}, false, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const auto parsed = ParseTesterCommandLine(c.arguments);
    EXPECT_EQ(parsed.run.has_value(), c.runs);
    EXPECT_EQ(parsed.exit_status, c.exit_status);
    if (parsed.run) {
      EXPECT_EQ(parsed.run->extra_ports, c.ports);
    }
  }
}

}  // namespace
}  // namespace kovit::ui
