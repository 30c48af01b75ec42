/*
 * Builds a PostgreSQL cluster in a temporary folder for tests and takes it down again. Start makes
 * the data folder, appends the settings, starts the server, creates the role and its database, and
 * last points PGPASSFILE at a file with the role's password. Each step needs the ones before it,
 * and a failing one returns null with the reason in the caller's string. The superuser comes in
 * over the Unix socket in the folder, the role over TCP on 127.0.0.1.
 */
#include "testkit/own_postgres.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>
#include <QtGlobal>
#include <cerrno>

namespace kovit::testing {

namespace {

// These names go unquoted into SQL, the address and the password file, so they must stay plain
// lower-case identifiers.
constexpr const char* kRole = "kovit_line";
constexpr const char* kDatabase = "kovit_line";
constexpr const char* kSuperuser = "postgres";

// The newest server Debian installed.
QString ServerPrograms() {
  QStringList versions = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // Compared as numbers, since as text "9" would sort after "16"; a name that is no number counts
  // as 0 and comes first.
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
  // The port in address is still 0, so bind has the system pick a free one and getsockname reads
  // it back. The result is 0 when a call fails.
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(s);
  return port;
}

bool AsRoot() {
  return ::geteuid() == 0;
}

// Runs a program and says what went wrong when it fails.
bool Run(const QString& program, const QStringList& arguments, const QByteArray& input,
         std::string* output, int timeout_ms = 60000) {
  QProcess process;
  // Errors land in the same output as ordinary text, so *output can explain a failure by itself.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForStarted(timeout_ms)) {
    *output = "cannot start " + program.toStdString() + ": " + process.errorString().toStdString();
    return false;
  }
  process.write(input);
  // Gives the program its end of input; psql reads statements until then and would otherwise wait
  // until the timeout.
  process.closeWriteChannel();
  if (!process.waitForFinished(timeout_ms)) {
    process.kill();
    process.waitForFinished();
    *output = program.toStdString() + " did not finish";
    return false;
  }
  *output = process.readAll().toStdString();
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Runs one of the server's programs as the user the cluster runs as: the system's postgres
// user for root, since initdb and the server refuse to run as root; the caller otherwise.
bool AsServerUser(const QString& program, const QStringList& arguments, std::string* output,
                  int timeout_ms = 60000) {
  if (!AsRoot()) return Run(program, arguments, {}, output, timeout_ms);
  // The -- ends runuser's own options, so that the program's, such as -D, reach the program.
  return Run("runuser", QStringList{"-u", "postgres", "--", program} + arguments, {}, output,
             timeout_ms);
}

// Whether the process the data folder's pid file names is still there.
bool ServerRuns(const QString& data) {
  QFile pid_file(data + "/postmaster.pid");
  if (!pid_file.open(QIODevice::ReadOnly)) return false;
  // The pid stands on the file's first line. Text that is no number gives 0, which must not reach
  // kill: there 0 means the caller's own process group. Signal 0 only asks whether the process
  // exists, and EPERM says it does, under another user.
  const pid_t pid = pid_file.readLine().trimmed().toInt();
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

bool Append(const QString& path, const QString& text, std::string* why) {
  QFile file(path);
  // Creates the file when it is missing, as for server.ext. The write is buffered, so a full disk
  // may show only at the flush.
  if (!file.open(QIODevice::Append) || file.write(text.toUtf8()) < 0 || !file.flush()) {
    *why = "cannot write " + path.toStdString() + ": " + file.errorString().toStdString();
    return false;
  }
  return true;
}

}  // namespace

bool OwnPostgres::Installed() {
  return !ServerPrograms().isEmpty();
}

std::unique_ptr<OwnPostgres> OwnPostgres::Start(std::string* why_not) {
  return Start(Options{}, why_not);
}

std::unique_ptr<OwnPostgres> OwnPostgres::Start(const Options& options, std::string* why_not) {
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
  if (AsRoot()) {
    // The postgres user reaches the folder through its parents; the data folder is its own.
    if (!AsServerUser("true", {}, &out) ||
        QProcess::execute("chown", {"postgres:postgres", root}) != 0) {
      *why_not = "cannot hand the folder to the postgres user: " + out;
      return nullptr;
    }
    // Mode 0711: other users can pass through to a path they know but cannot list the folder.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ExeOther | QFile::ExeGroup);
  }
  own->data_ = root + "/data";
  // Sets how clients get in: the socket asks for no password, TCP for a scram-sha-256 one. The
  // superuser is made without a password, so it can use only the socket.
  if (!AsServerUser(own->bin_ + "/initdb",
                    {"-D", own->data_, "-U", kSuperuser, "--auth-local=trust",
                     "--auth-host=scram-sha-256", "-E", "UTF8", "--locale=C.UTF-8", "--no-sync"},
                    &out)) {
    *why_not = "initdb failed: " + out;
    return nullptr;
  }
  // Chosen once and written into the settings, so after StopServer and StartServer the cluster is
  // back at the same Address.
  own->port_ = FreePort();
  // The socket only for the user the server runs as (and root): its superuser needs no
  // password there.
  QString settings = QString(
                         "port = %1\nlisten_addresses = '127.0.0.1'\n"
                         "unix_socket_directories = '%2'\nunix_socket_permissions = 0700\n"
                         "fsync = off\nmax_connections = %3\n")
                         .arg(own->port_)
                         .arg(root)
                         .arg(options.max_connections);
  if (options.tls) {
    // Has to come before StartServer: with ssl on, the server loads the certificate and key as it
    // starts and gives up without them.
    if (!own->MakeCertificates(why_not)) return nullptr;
    own->tls_ = true;
    settings += QString(
                    "ssl = on\nssl_cert_file = '%1/tls/server.crt'\n"
                    "ssl_key_file = '%1/tls/server.key'\n")
                    .arg(root);
  }
  // Goes after what initdb wrote: when a setting appears twice in postgresql.conf, the last one
  // counts.
  if (!Append(own->data_ + "/postgresql.conf", settings, why_not)) return nullptr;
  if (!own->StartServer(why_not)) return nullptr;

  // 32 hexadecimal digits, so it needs no escaping in the SQL literal or between the colons of the
  // password file.
  const QString password = QUuid::createUuid().toString(QUuid::Id128);
  // The password goes in on standard input, never as an argument anyone could list.
  if (!own->Superuser(QString("CREATE ROLE %1 LOGIN PASSWORD '%2';\nCREATE DATABASE %3 OWNER %1;\n")
                          .arg(kRole, password, kDatabase),
                      &out, "postgres")) {
    *why_not = "cannot make the cluster's role: " + out;
    return nullptr;
  }
  own->previous_passfile_ = qEnvironmentVariable("PGPASSFILE");
  // libpq reads just the one file PGPASSFILE names, so the earlier file's entries are carried over
  // to keep other servers' passwords within reach.
  QByteArray lines;
  if (!own->previous_passfile_.isEmpty()) {
    QFile before(own->previous_passfile_);
    if (before.open(QIODevice::ReadOnly)) lines = before.readAll();
    // Without this, a last line lacking its newline would run together with the entry added below.
    if (!lines.isEmpty() && !lines.endsWith('\n')) lines += '\n';
  }
  // Host, port, database, user, password. The star matches any port, so AddressThrough with
  // another port finds the password too.
  lines += QString("127.0.0.1:*:%1:%2:%3\n").arg(kDatabase, kRole, password).toUtf8();
  QFile pass(own->PasswordFile());
  if (!pass.open(QIODevice::WriteOnly) || pass.write(lines) != lines.size() || !pass.flush()) {
    *why_not = "cannot write the password file: " + pass.errorString().toStdString();
    return nullptr;
  }
  pass.close();
  // libpq ignores a password file that the group or others can read.
  pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  qputenv("PGPASSFILE", own->PasswordFile().toUtf8());
  return own;
}

// A certificate authority and the server's certificate, as a line's administrator makes them;
// the key is the server user's alone, as the server demands.
bool OwnPostgres::MakeCertificates(std::string* why) {
  const QString tls = folder_.path() + "/tls";
  if (!QDir().mkpath(tls)) {
    *why = "cannot make " + tls.toStdString();
    return false;
  }
  std::string out;
  const auto openssl = [&](const QStringList& arguments) {
    if (Run("openssl", arguments, {}, &out)) return true;
    *why = "openssl " + arguments.front().toStdString() + " failed: " + out;
    return false;
  };
  // The order is fixed: the authority, then the server's key and signing request, then the
  // authority's signature on it. The alternative names let a client that checks the host connect
  // by localhost or by 127.0.0.1.
  if (!Append(tls + "/server.ext", "subjectAltName=DNS:localhost,IP:127.0.0.1\n", why) ||
      !openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj",
                "/CN=kovit test CA", "-keyout", tls + "/ca.key", "-out", tls + "/ca.crt"}) ||
      !openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout",
                tls + "/server.key", "-out", tls + "/server.csr"}) ||
      !openssl({"x509", "-req", "-in", tls + "/server.csr", "-CA", tls + "/ca.crt", "-CAkey",
                tls + "/ca.key", "-CAcreateserial", "-days", "30", "-extfile", tls + "/server.ext",
                "-out", tls + "/server.crt"})) {
    return false;
  }
  // For root the folder changes hands as well, because a server running as postgres could not read
  // a root-owned key with mode 0600.
  if (!QFile::setPermissions(tls + "/server.key", QFile::ReadOwner | QFile::WriteOwner) ||
      (AsRoot() && QProcess::execute("chown", {"-R", "postgres:postgres", tls}) != 0)) {
    *why = "cannot hand the server's key to the server's user";
    return false;
  }
  return true;
}

OwnPostgres::~OwnPostgres() {
  if (!kept_) {
    std::string ignored;
    // Must happen before folder_ is destroyed and removes the data under the server. Immediate
    // mode skips the shutdown checkpoint, which data about to be deleted does not need.
    PgCtl({"stop", "-m", "immediate"}, &ignored);
  }
  if (previous_passfile_.isEmpty()) {
    qunsetenv("PGPASSFILE");
  } else {
    qputenv("PGPASSFILE", previous_passfile_.toUtf8());
  }
}

// From here the destructor leaves server and folder alone, so the caller has to pass the returned
// path to Stop in the end.
QString OwnPostgres::Keep() {
  kept_ = true;
  folder_.setAutoRemove(false);
  return folder_.path();
}

// Needs only the folder's path, so a process other than the one that called Keep can use it. *why
// may hold pg_ctl's output even when the result is true.
bool OwnPostgres::Stop(const QString& folder, std::string* why) {
  const QString bin = ServerPrograms();
  const QString data = folder + "/data";
  // A server that died (a machine that went down) leaves its pid file: nothing to stop.
  if (QFile::exists(data + "/postmaster.pid") &&
      !AsServerUser(bin + "/pg_ctl", {"-D", data, "-w", "-t", "60", "stop", "-m", "fast"}, why,
                    90000) &&
      ServerRuns(data)) {
    // Reached only when pg_ctl failed and the process is still there; a failure over a stale pid
    // file goes on to the removal.
    return false;
  }
  if (QFile::exists(folder) && !QDir(folder).removeRecursively()) {
    *why = "cannot remove " + folder.toStdString();
    return false;
  }
  return true;
}

QString OwnPostgres::Address() const {
  return AddressThrough(port_);
}

QString OwnPostgres::AddressThrough(int port) const {
  // Carries no password: libpq looks it up in the file PGPASSFILE names.
  return QString("postgresql://%1@127.0.0.1:%2/%3").arg(kRole).arg(port).arg(kDatabase);
}

QString OwnPostgres::CertificateAuthority() const {
  return tls_ ? folder_.path() + "/tls/ca.crt" : QString();
}

QString OwnPostgres::PasswordFile() const {
  return folder_.path() + "/pgpass";
}

QString OwnPostgres::SuperuserConnection() const {
  // A host that starts with a slash is a socket folder to libpq. The port is still needed, as it
  // is part of the socket's name: .s.PGSQL.5433 for port 5433.
  return QString("host=%1 port=%2 user=%3").arg(folder_.path()).arg(port_).arg(kSuperuser);
}

bool OwnPostgres::PgCtl(const QStringList& arguments, std::string* why) {
  // pg_ctl waits up to 60 seconds for the server to be up or down; Run's 90 seconds are longer, so
  // pg_ctl can report its own timeout before it is killed. With -l the server logs to a file
  // instead of the pipe Run reads.
  return AsServerUser(
      bin_ + "/pg_ctl",
      QStringList{"-D", data_, "-w", "-t", "60", "-l", data_ + "/server.log"} + arguments, why,
      90000);
}

bool OwnPostgres::StopServer(std::string* why) {
  // Fast mode disconnects clients rather than waiting for them, and shuts down in order, so the
  // next start needs no recovery.
  return PgCtl({"stop", "-m", "fast"}, why);
}

bool OwnPostgres::StartServer(std::string* why) {
  return PgCtl({"start"}, why);
}

bool OwnPostgres::Superuser(const QString& sql, std::string* output, const QString& database) {
  // ON_ERROR_STOP makes psql stop and exit non-zero at the first failing statement; otherwise it
  // would carry on and Run would see success. -X keeps a user's psqlrc out, and -At prints bare
  // rows, 1 and 2 as 1|2.
  return Run(bin_ + "/psql",
             {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", folder_.path(), "-p",
              QString::number(port_), "-U", kSuperuser, "-d", database, "-At"},
             sql.toUtf8(), output);
}

}  // namespace kovit::testing
