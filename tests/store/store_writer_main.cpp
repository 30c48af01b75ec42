// Adds runs to a SQLite store one after another until it is killed: a station losing its
// power in the middle of a run.
//   store-writer STORE
#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>

#include "store/results_store.h"
#include "tests/store/sample_runs.h"

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  QCoreApplication application(argc, argv);
  using kovit::store::ResultsStore;
  auto store = ResultsStore::Open(argv[1], ResultsStore::Mode::kCreate);
  if (!store) {
    std::fprintf(stderr, "%s\n", qPrintable(store.error().text));
    return 1;
  }
  const QDateTime at = QDateTime::currentDateTime();
  for (long n = 1;; ++n) {
    const auto run = kovit::testing::SampleRun(
        QString("run-%1-%2").arg(QCoreApplication::applicationPid()).arg(n), "A1", "R1",
        kovit::record::Outcome::kPass, at);
    const auto added = (*store)->Add(run, "");
    if (!added || *added != ResultsStore::Added::kAdded) {
      std::fprintf(stderr, "%s\n", added ? "already there" : qPrintable(added.error().text));
      return 1;
    }
  }
}
