// The store a task names, opened as the task needs it, and its failure said.
#include <cstdio>

#include "apps/production-test/command_line.h"
#include "store/results_store.h"

namespace kovit::production::cli {

using store::ResultsStore;

Expected<std::unique_ptr<ResultsStore>> OpenStore(const CommandLine& line,
                                                  store::OpenMode (*mode)(const QString&)) {
  const QString where = line.parser.value(line.store);
  if (where.isEmpty()) return Error{"--store is needed"};
  return ResultsStore::Open(where, mode(where));
}

int StoreFailed(const Error& error) {
  std::fprintf(stderr, "%s: %s\n", kName, qPrintable(error.text));
  return status::kFailed;
}

}  // namespace kovit::production::cli
