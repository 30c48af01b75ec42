/*
 * Settles through environment variables which PostgreSQL server a test process uses, and runs psql
 * there as the superuser. An address already set wins; otherwise the suite's file is loaded into
 * the environment. The superuser functions read that same environment, so with the suite's server
 * FindTestServer must have run before them, here or in a parent process.
 */
#include "testkit/test_server.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "testkit/own_postgres.h"

namespace kovit::testing {

namespace {

constexpr const char* kAddress = "KOVIT_TEST_POSTGRES";
constexpr const char* kSuite = "KOVIT_TEST_POSTGRES_SUITE";
constexpr const char* kSuperuser = "KOVIT_TEST_POSTGRES_SUPERUSER";

// The suite's file, a shell's `export NAME='VALUE'` a line, put in the environment.
bool TakeSuiteFile(const QString& path, std::string* why) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *why = "the suite's PostgreSQL server is not there (" + path.toStdString() + ": " +
           file.errorString().toStdString() + "); did its start, SuitePostgres.Start, fail?";
    return false;
  }
  // An empty value is accepted, as the certificate authority has without TLS; a quote inside a
  // value is not, and suite-postgres refuses to write one.
  static const QRegularExpression line("^export ([A-Z_]+)='([^']*)'$");
  bool named = false;
  for (const QByteArray& text : file.readAll().split('\n')) {
    if (text.isEmpty() || text.startsWith('#')) continue;
    const auto match = line.match(QString::fromUtf8(text));
    if (!match.hasMatch()) {
      *why =
          "not a line of the suite's server file " + path.toStdString() + ": " + text.toStdString();
      return false;
    }
    qputenv(match.captured(1).toUtf8().constData(), match.captured(2).toUtf8());
    // Other variables alone do not make a server: the address line must be among them.
    named = named || match.captured(1) == kAddress;
  }
  if (!named) *why = path.toStdString() + " names no server";
  return named;
}

}  // namespace

TestServer FindTestServer() {
  TestServer server;
  server.address = qEnvironmentVariable(kAddress);
  // After a file has been taken, later calls return here without reading it again.
  if (!server.address.isEmpty()) return server;
  const QString suite = qEnvironmentVariable(kSuite);
  // With neither variable set, `missing` stays false, so a case may skip.
  if (suite.isEmpty()) {
    server.why_not =
        "no PostgreSQL server: ctest starts one for the suite's run, or name one in "
        "KOVIT_TEST_POSTGRES";
    return server;
  }
  if (!TakeSuiteFile(suite, &server.why_not)) {
    server.missing = true;
    return server;
  }
  server.address = qEnvironmentVariable(kAddress);
  return server;
}

std::vector<std::pair<QString, QString>> TestServerVariables(const OwnPostgres& server) {
  return {{kAddress, server.Address()},
          {"KOVIT_TEST_POSTGRES_CA", server.CertificateAuthority()},
          {"PGPASSFILE", server.PasswordFile()},
          {kSuperuser, server.SuperuserConnection()}};
}

QProcessEnvironment SuperuserEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const QString superuser = qEnvironmentVariable(kSuperuser);
  // libpq's words (host=... port=... user=...) as psql's own variables.
  for (const QString& word : superuser.split(' ', Qt::SkipEmptyParts)) {
    // The word is cut at its first '=' only: host=/tmp/a=b gives the key host and the value
    // /tmp/a=b.
    const QString key = word.section('=', 0, 0);
    const QString value = word.section('=', 1);
    if (key == "host") environment.insert("PGHOST", value);
    if (key == "port") environment.insert("PGPORT", value);
    if (key == "user") environment.insert("PGUSER", value);
  }
  return environment;
}

bool AsSuperuser(const QString& database, const QString& sql, std::string* output) {
  QProcess psql;
  psql.setProcessEnvironment(SuperuserEnvironment());
  // Without ON_ERROR_STOP psql would carry on after a failed statement and could still exit with
  // 0; -X keeps a user's psqlrc out.
  const QStringList arguments{"-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-d", database};
  if (qEnvironmentVariableIsEmpty(kSuperuser)) {
    // The server on this machine, reached as its postgres user (the caller is root).
    psql.start("runuser", QStringList{"-u", "postgres", "--", "psql"} + arguments);
  } else {
    psql.start("psql", arguments);
  }
  psql.write(sql.toUtf8());
  // End of input is what makes psql finish; with the channel open it would wait for more SQL until
  // the time limit.
  psql.closeWriteChannel();
  // The limit is two minutes, and a psql that could not be started also ends up here.
  if (!psql.waitForFinished(120000)) {
    psql.kill();
    psql.waitForFinished();
    *output = "psql did not finish: " + psql.errorString().toStdString();
    return false;
  }
  if (psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0) {
    *output = "psql as the superuser: " + psql.readAllStandardError().toStdString();
    return false;
  }
  *output = psql.readAllStandardOutput().toStdString();
  return true;
}

}  // namespace kovit::testing
