#pragma once

#include <string>
#include <vector>

namespace kovit::testing {

struct ProgramOutcome {
  int exit_status = -1;  // -1 when it did not exit by itself
  std::string out;
  std::string err;
  // Milliseconds from its start until its standard output first said something (-1: never),
  // and until it ended: how long it held its operator after it gave its verdict.
  double first_out_ms = -1;
  double ended_ms = -1;
};

// Runs a program as an operator would, with no display and nothing on its standard input,
// and waits for it to end. The arguments go to it as they are: no shell reads them.
ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace kovit::testing
