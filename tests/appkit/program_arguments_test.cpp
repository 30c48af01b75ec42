// A program's arguments reach its parser as the system handed them over: on Windows, words
// that the code page cannot hold (Cyrillic on an English Windows, Greek on a Russian one)
// survive. The test starts its own program again with such words, as Explorer or a shell
// would start a program, and reads back what that program took them for.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <cstring>

#include "appkit/program_arguments.h"

namespace {

constexpr const char* kEcho = "--echo-arguments";

TEST(ProgramArguments, WordsNoCodePageHoldsArriveWhole) {
  const QStringList words = {QString::fromUtf8("Протоколы испытаний"), QString::fromUtf8("Ωμέγα"),
                             "--out=C:\\records", "plain"};
  QProcess program;
  program.start(QCoreApplication::applicationFilePath(), QStringList{kEcho} + words);
  ASSERT_TRUE(program.waitForFinished(60000)) << program.errorString().toStdString();
  ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  // Each argument after the program's name, as UTF-8 in hexadecimal: no console's code page
  // between the two programs.
  QStringList received;
  for (const QByteArray& line : program.readAllStandardOutput().split('\n')) {
    if (!line.trimmed().isEmpty()) received << QString::fromUtf8(QByteArray::fromHex(line));
  }
  const QStringList sent = QStringList{kEcho} + words;
  ASSERT_EQ(received.size(), sent.size()) << received.join(" | ").toStdString();
  for (qsizetype i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(received[i].toStdString(), sent[i].toStdString());
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 1 && std::strcmp(argv[1], kEcho) == 0) {
    const QStringList arguments = kovit::appkit::ProgramArguments(argc, argv);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
      std::printf("%s\n", arguments[i].toUtf8().toHex().constData());
    }
    return 0;
  }
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
