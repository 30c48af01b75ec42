// Writes a large record over the same file again and again until it is killed, each
// generation numbered in its station field: what a station does when the power goes.
//   record-writer PATH
#include <cstdio>

#include "production/record.h"

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  kovit::production::RunRecord record;
  record.id = "kill-test";
  record.alarm_serial = "A";
  record.relay_serial = "R";
  record.result.steps.resize(3000);
  for (long generation = 1;; ++generation) {
    record.station = std::to_string(generation);
    if (const auto why = kovit::production::WriteWhole(argv[1], RecordJson(record))) {
      std::fprintf(stderr, "%s\n", qPrintable(*why));
      return 1;
    }
  }
}
