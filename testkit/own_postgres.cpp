/*
 * Builds a throwaway PostgreSQL cluster in order: folder, initdb, settings, server, role and
 * database, password file. A step that fails puts its reason in why_not and Start returns null.
 * Later control of the server goes through PgCtl and SQL through Superuser, both by way of
 * AsPostgres, which runs one child as the postgres user and waits for it. PGPASSFILE belongs to
 * the whole process, so it is changed only once the cluster is ready to use.
 */
#include "testkit/own_postgres.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>
#include <QtGlobal>

namespace kovit::testing {

namespace {

constexpr const char* kRole = "kovit_line";
constexpr const char* kDatabase = "kovit_line";

// The newest server Debian installed.
QString ServerPrograms() {
  QStringList versions = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // Compared as numbers: as text, 9 would sort after 16 and be taken for the newest.
  std::sort(versions.begin(), versions.end(),
            [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
  return versions.isEmpty() ? QString() : "/usr/lib/postgresql/" + versions.last() + "/bin";
}

// A port nobody listens on now; the cluster takes it a moment later.
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  // The port is still zero here, which asks the kernel to choose a free one; getsockname then
  // tells which. On failure the result stays 0.
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(s);
  return port;
}

// Runs a program as the postgres user and says what went wrong when it fails.
bool AsPostgres(const QString& program, const QStringList& arguments, const QByteArray& input,
                std::string* output, int timeout_ms = 60000) {
  QProcess process;
  // Errors join the ordinary output, so a caller's output string also holds the reason for a
  // failure.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start("runuser", QStringList{"-u", "postgres", "--", program} + arguments);
  if (!process.waitForStarted(timeout_ms)) {
    *output = "cannot start runuser: " + process.errorString().toStdString();
    return false;
  }
  process.write(input);
  // psql reads its SQL until end of input and would wait for more if this stayed open.
  process.closeWriteChannel();
  if (!process.waitForFinished(timeout_ms)) {
    process.kill();
    process.waitForFinished();
    *output = program.toStdString() + " did not finish";
    return false;
  }
  *output = process.readAll().toStdString();
  // Both are checked, since the exit code means nothing after a crash.
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

std::unique_ptr<OwnPostgres> OwnPostgres::Start(std::string* why_not) {
  if (::geteuid() != 0) {
    *why_not = "a cluster of the test's own runs as the postgres user: run the test as root";
    return nullptr;
  }
  std::unique_ptr<OwnPostgres> own(new OwnPostgres);
  own->bin_ = ServerPrograms();
  if (own->bin_.isEmpty()) {
    *why_not = "no PostgreSQL server installed (tools/install-deps.sh installs it)";
    return nullptr;
  }
  if (!own->folder_.isValid()) {
    *why_not = "cannot make a temporary folder";
    return nullptr;
  }
  const QString root = own->folder_.path();
  std::string out;
  // The postgres user reaches the folder through its parents; the data folder is its own.
  if (!AsPostgres("true", {}, {}, &out) ||
      QProcess::execute("chown", {"postgres:postgres", root}) != 0) {
    *why_not = "cannot hand the folder to the postgres user: " + out;
    return nullptr;
  }
  // Mode 0711: the postgres user has full use of the folder, while others may pass through to a
  // path they know but cannot list it.
  QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                  QFile::ExeOther | QFile::ExeGroup);
  own->data_ = root + "/data";
  // Socket connections need no password, which is how Superuser gets in; those over TCP, as in
  // Address, must give one.
  if (!AsPostgres(own->bin_ + "/initdb",
                  {"-D", own->data_, "--auth-local=trust", "--auth-host=scram-sha-256", "-E",
                   "UTF8", "--locale=C.UTF-8", "--no-sync"},
                  {}, &out)) {
    *why_not = "initdb failed: " + out;
    return nullptr;
  }
  own->port_ = FreePort();
  // Appended, because the last entry for a setting wins over those initdb wrote. The socket goes
  // in the folder Superuser names as its host, and fsync is off since the data need not outlive
  // the test.
  QFile settings(own->data_ + "/postgresql.conf");
  if (!settings.open(QIODevice::Append) ||
      settings.write(QString("port = %1\nlisten_addresses = '127.0.0.1'\n"
                             "unix_socket_directories = '%2'\nfsync = off\n"
                             "max_connections = 100\n")
                         .arg(own->port_)
                         .arg(root)
                         .toUtf8()) < 0 ||
      !settings.flush()) {
    *why_not = "cannot write the cluster's settings: " + settings.errorString().toStdString();
    return nullptr;
  }
  settings.close();
  if (!own->StartServer(why_not)) return nullptr;

  // Only hexadecimal digits, so it needs no escaping between SQL quotes or between the colons of
  // the password file.
  const QString password = QUuid::createUuid().toString(QUuid::Id128);
  // The password goes in on standard input, never as an argument anyone could list.
  if (!own->Superuser(QString("CREATE ROLE %1 LOGIN PASSWORD '%2';\nCREATE DATABASE %3 OWNER %1;\n")
                          .arg(kRole, password, kDatabase),
                      &out, "postgres")) {
    *why_not = "cannot make the cluster's role: " + out;
    return nullptr;
  }
  own->previous_passfile_ = qEnvironmentVariable("PGPASSFILE");
  QByteArray lines;
  if (!own->previous_passfile_.isEmpty()) {
    QFile before(own->previous_passfile_);
    if (before.open(QIODevice::ReadOnly)) lines = before.readAll();
    // Without the newline the cluster's entry would be glued to the last one of the earlier file.
    if (!lines.isEmpty() && !lines.endsWith('\n')) lines += '\n';
  }
  // The port is a star so that the entry also matches a proxy's port from AddressThrough.
  lines += QString("127.0.0.1:*:%1:%2:%3\n").arg(kDatabase, kRole, password).toUtf8();
  const QString passfile = root + "/pgpass";
  QFile pass(passfile);
  if (!pass.open(QIODevice::WriteOnly) || pass.write(lines) != lines.size() || !pass.flush()) {
    *why_not = "cannot write the password file: " + pass.errorString().toStdString();
    return nullptr;
  }
  pass.close();
  // libpq ignores a password file that group or others may read.
  pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  qputenv("PGPASSFILE", passfile.toUtf8());
  return own;
}

OwnPostgres::~OwnPostgres() {
  std::string ignored;
  // An immediate stop skips the final checkpoint, as the data is about to go. It comes first
  // because folder_ removes the files only after this body ends.
  PgCtl({"stop", "-m", "immediate"}, &ignored);
  if (previous_passfile_.isEmpty()) {
    qunsetenv("PGPASSFILE");
  } else {
    qputenv("PGPASSFILE", previous_passfile_.toUtf8());
  }
}

QString OwnPostgres::Address() const {
  return AddressThrough(port_);
}

QString OwnPostgres::AddressThrough(int port) const {
  // No password in the address: libpq looks it up through PGPASSFILE.
  return QString("postgresql://%1@127.0.0.1:%2/%3").arg(kRole).arg(port).arg(kDatabase);
}

bool OwnPostgres::PgCtl(const QStringList& arguments, std::string* why) {
  // pg_ctl gives up waiting after 60 seconds, ahead of the 90 allowed here, so its own message is
  // what the caller gets. The server's output goes to the log file, not into why.
  return AsPostgres(
      bin_ + "/pg_ctl",
      QStringList{"-D", data_, "-w", "-t", "60", "-l", data_ + "/server.log"} + arguments, {}, why,
      90000);
}

bool OwnPostgres::StopServer(std::string* why) {
  return PgCtl({"stop", "-m", "fast"}, why);
}

bool OwnPostgres::StartServer(std::string* why) {
  return PgCtl({"start"}, why);
}

bool OwnPostgres::Superuser(const QString& sql, std::string* output, const QString& database) {
  // ON_ERROR_STOP makes psql exit with an error at the first failed statement; otherwise it would
  // go on and end with 0. -X skips any startup file, and -At prints bare values without headers.
  return AsPostgres(bin_ + "/psql",
                    {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", folder_.path(), "-p",
                     QString::number(port_), "-d", database, "-At"},
                    sql.toUtf8(), output);
}

}  // namespace kovit::testing
