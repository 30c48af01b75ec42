#pragma once

#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace kovit::ui {

// What the tester was asked for on its command line.
struct TesterOptions {
  std::vector<std::string> extra_ports;  // --port, in the order given
};

// Reads the command line before any window exists, so that --help, --version and a
// mistake are answered without a display. Returns the options to run with, or the exit
// status once it has answered (0 after --help or --version, 2 after a mistake).
struct ParsedCommandLine {
  std::optional<TesterOptions> run;
  int exit_status = 0;
};
ParsedCommandLine ParseTesterCommandLine(const QStringList& arguments);

}  // namespace kovit::ui
