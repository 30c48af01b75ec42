// A station killed while it writes a record leaves the previous record or none, never a
// torn one.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// The generation of the record at `path`, 0 when there is none; -1 when it is torn.
long Generation(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError) return -1;
  return document.object()["station"].toString().toLong();
}

TEST(TornRecord, KillWhileWritingLeavesAWholeRecord) {
  const std::string folder = ::testing::TempDir() + "kovit-torn-record";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/unit.json";
  for (int round = 1; round <= 8; ++round) {
    SCOPED_TRACE(round);
    const long before = Generation(path);
    char* argv[] = {const_cast<char*>(KOVIT_RECORD_WRITER), const_cast<char*>(path.c_str()),
                    nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, KOVIT_RECORD_WRITER, nullptr, nullptr, argv, environ), 0);
    // Killed at a different point of its writing each round: after a few more records.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    long now = before;
    while (now >= 0 && now < round && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
      now = Generation(path);
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
    EXPECT_GE(now, 0) << "a reader saw a torn record while it was written";
    EXPECT_GT(Generation(path), 0) << "no whole record after the kill";
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
