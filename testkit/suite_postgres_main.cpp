// The PostgreSQL server of one run of the test suite: ctest starts it before the first case
// that needs a server and stops it after the last (the fixture SuitePostgres), so that the
// cases share one cluster rather than each paying for a start.
//   suite-postgres start FILE   starts a cluster of its own in a temporary folder, with TLS,
//                               and writes FILE, `export NAME='VALUE'` a line, for the cases
//                               (testkit/test_server.h) and a shell to read; unless
//                               KOVIT_TEST_POSTGRES names a server, which the cases then use
//   suite-postgres stop FILE    stops the cluster FILE names, removes it and FILE
// A cluster that a run cut short left behind is stopped first.
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdio>
#include <cstring>

#include "testkit/own_postgres.h"
#include "testkit/test_server.h"

namespace {

using kovit::testing::OwnPostgres;

constexpr const char* kFolder = "KOVIT_TEST_POSTGRES_FOLDER";

int Failed(const std::string& why) {
  std::fprintf(stderr, "suite-postgres: %s\n", why.c_str());
  return 1;
}

// Stops the cluster `file` names, if it names one, and removes the file.
bool StopNamed(const QString& file, std::string* why) {
  QFile named(file);
  if (!named.exists()) return true;
  if (!named.open(QIODevice::ReadOnly)) {
    *why = "cannot read " + file.toStdString() + ": " + named.errorString().toStdString();
    return false;
  }
  static const QRegularExpression folder(QString("^export %1='([^']+)'$").arg(kFolder),
                                         QRegularExpression::MultilineOption);
  const auto match = folder.match(QString::fromUtf8(named.readAll()));
  named.close();
  if (match.hasMatch() && !OwnPostgres::Stop(match.captured(1), why)) return false;
  if (!QFile::remove(file)) {
    *why = "cannot remove " + file.toStdString();
    return false;
  }
  return true;
}

int Start(const QString& file) {
  std::string why;
  if (!StopNamed(file, &why)) return Failed("the cluster a run left behind: " + why);
  if (!qEnvironmentVariableIsEmpty("KOVIT_TEST_POSTGRES")) {
    std::printf("the cases use the server KOVIT_TEST_POSTGRES names: %s\n",
                qPrintable(qEnvironmentVariable("KOVIT_TEST_POSTGRES")));
    return 0;
  }
  OwnPostgres::Options options;
  options.tls = true;
  // Ten stations of a line at once, each with a connection or two, beside the other cases.
  options.max_connections = 200;
  auto server = OwnPostgres::Start(options, &why);
  if (!server) return Failed("cannot start a PostgreSQL server for the suite: " + why);
  auto variables = kovit::testing::TestServerVariables(*server);
  const QString folder = server->Keep();
  variables.emplace_back(kFolder, folder);
  QByteArray text =
      "# The PostgreSQL server of this run of the suite (suite-postgres); `. FILE` names it.\n";
  for (const auto& [name, value] : variables) {
    if (value.contains('\'')) return Failed("a quote in " + value.toStdString());
    text += QString("export %1='%2'\n").arg(name, value).toUtf8();
  }
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
    const std::string failure = out.errorString().toStdString();
    OwnPostgres::Stop(folder, &why);
    return Failed("cannot write " + file.toStdString() + ": " + failure);
  }
  std::printf("PostgreSQL for the suite: %s, in %s\n", qPrintable(server->Address()),
              qPrintable(folder));
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  if (argc != 3 || (std::strcmp(argv[1], "start") != 0 && std::strcmp(argv[1], "stop") != 0)) {
    std::fprintf(stderr, "usage: suite-postgres start|stop FILE\n");
    return 2;
  }
  const QString file = QString::fromLocal8Bit(argv[2]);
  if (std::strcmp(argv[1], "start") == 0) return Start(file);
  std::string why;
  return StopNamed(file, &why) ? 0 : Failed(why);
}
