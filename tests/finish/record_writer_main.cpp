// Writes a large record over the same file again and again until it is killed, each
// generation numbered in its station field: what a station does when the power goes.
//   record-writer PATH
#include <cstdio>

#include "finish/record_files.h"
#include "record/record.h"

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  kovit::record::RunRecord record;
  record.id = "kill-test";
  record.alarm_serial = "A";
  record.relay_serial = "R";
  record.result.steps.resize(3000);
  for (long generation = 1;; ++generation) {
    record.station = std::to_string(generation);
    const kovit::Done written = kovit::finish::WriteWhole(argv[1], RecordJson(record));
    if (!written) {
      std::fprintf(stderr, "%s\n", qPrintable(written.error().text));
      return 1;
    }
  }
}
