#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

namespace kovit::testing {

// A PostgreSQL cluster of a test's own, in a temporary folder, on a free port of the loopback:
// a test may stop it, start it again or cut its network without disturbing the server that
// other tests use beside it. It has one database and one login role with a password; the
// password stands only in a password file that PGPASSFILE names for the test's process and its
// children (the file keeps every line of the one named before). Its superuser, postgres, comes
// in only through the cluster's own socket. Run as root, the cluster runs as the system's
// postgres user (initdb refuses root); run as anyone else, as that user. Stopped and removed
// when destroyed, unless kept.
class OwnPostgres {
 public:
  struct Options {
    // TLS with a certificate authority of the cluster's own, which signs the server's
    // certificate for 127.0.0.1 and localhost.
    bool tls = false;
    int max_connections = 100;
  };

  static bool Installed();
  static std::unique_ptr<OwnPostgres> Start(std::string* why_not);
  static std::unique_ptr<OwnPostgres> Start(const Options& options, std::string* why_not);
  ~OwnPostgres();
  OwnPostgres(const OwnPostgres&) = delete;
  OwnPostgres& operator=(const OwnPostgres&) = delete;

  int Port() const { return port_; }
  // The folder of its Unix socket, where its superuser comes in without a password (PGHOST).
  QString SocketFolder() const { return folder_.path(); }
  // postgresql://ROLE@127.0.0.1:PORT/DATABASE for its own login role.
  QString Address() const;
  // The same database through another port (a proxy in front of the cluster).
  QString AddressThrough(int port) const;
  // The certificate authority that signed the server's certificate; empty without TLS.
  QString CertificateAuthority() const;
  QString PasswordFile() const;
  // libpq's words for the superuser's way in: "host=SOCKET_FOLDER port=PORT user=postgres".
  QString SuperuserConnection() const;

  // Stops the server (fast shutdown: connections are ended) or starts it again; both wait.
  bool StopServer(std::string* why);
  bool StartServer(std::string* why);

  // Runs SQL as the superuser (in the cluster's database unless another is named); gives
  // psql's output, or the reason it failed.
  bool Superuser(const QString& sql, std::string* output, const QString& database = "kovit_line");

  // Leaves the cluster running and its folder in place when this object is gone, for a server
  // that outlives the program that started it; gives the folder, for Stop.
  QString Keep();
  // Stops a kept cluster and removes its folder.
  static bool Stop(const QString& folder, std::string* why);

 private:
  OwnPostgres() = default;
  bool PgCtl(const QStringList& arguments, std::string* why);
  bool MakeCertificates(std::string* why);

  QTemporaryDir folder_;
  QString data_;
  QString bin_;
  int port_ = 0;
  bool tls_ = false;
  bool kept_ = false;
  QString previous_passfile_;
};

}  // namespace kovit::testing
