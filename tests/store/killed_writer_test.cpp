// A station killed while it adds a run to its store loses that run at most: every run in
// the store is whole, with all its steps and measurements.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "store/results_store.h"

extern char** environ;

namespace kovit::store {
namespace {

int Count(ResultsStore& store, const char* sql) {
  QSqlQuery query(store.Database());
  if (!query.exec(sql) || !query.next()) return -1;
  return query.value(0).toInt();
}

// SQLite's own check of the file: "ok" when it is whole, else a line for each damage it
// found (a number would read 0 for either).
std::string Integrity(ResultsStore& store) {
  QSqlQuery query(store.Database());
  if (!query.exec("PRAGMA integrity_check")) {
    return "cannot check: " + query.lastError().text().toStdString();
  }
  QStringList lines;
  while (query.next()) lines << query.value(0).toString();
  return lines.join('\n').toStdString();
}

TEST(KilledWriter, LeavesEveryEarlierRunWhole) {
  QTemporaryDir folder;
  const std::string path = folder.filePath("results.sqlite").toStdString();
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE(round);
    char* argv[] = {const_cast<char*>(KOVIT_STORE_WRITER), const_cast<char*>(path.c_str()),
                    nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, KOVIT_STORE_WRITER, nullptr, nullptr, argv, environ), 0);
    // Killed after a few more runs each round, somewhere inside one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int runs = 0;
    while (runs < round * 3 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
      auto store = ResultsStore::Open(QString::fromStdString(path), ResultsStore::Mode::kExisting);
      if (store) runs = Count(**store, "SELECT COUNT(*) FROM runs");
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);

    auto opened = ResultsStore::Open(QString::fromStdString(path), ResultsStore::Mode::kExisting);
    ASSERT_TRUE(opened) << opened.error().text.toStdString();
    ResultsStore& store = **opened;
    EXPECT_EQ(Integrity(store), "ok");
    const int stored = Count(store, "SELECT COUNT(*) FROM runs");
    EXPECT_GE(stored, round * 3);
    EXPECT_EQ(Count(store, "SELECT COUNT(*) FROM steps WHERE channel_results IS NOT NULL"),
              stored * 18);
  }
}

}  // namespace
}  // namespace kovit::store
