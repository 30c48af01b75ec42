#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <string>

#include "tests/store/empty_store.h"

namespace kovit::testing {

// A database of the test's own on the test server, made for it and dropped after it, so that
// it meets no other test's tables: owned by the test server's role (whose password the
// password file holds), or left to the test to make (kMadeByTest) and dropped all the same.
// With a server there, a database that cannot be made fails the test.
class OwnDatabase {
 public:
  enum Making { kMadeHere, kMadeByTest };
  explicit OwnDatabase(const QString& prefix, Making making = kMadeHere) {
    const QString server = TestPostgres(&why_not_);
    if (server.isEmpty()) return;
    name_ = prefix + "_" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QUrl test_server(server);
    QUrl url(test_server);
    url.setPath("/" + name_);
    address_ = url.toString();
    if (making == kMadeHere) {
      std::string failed;
      if (!Reachable(test_server) ||
          !AsTestSuperuser(
              "postgres",
              QString("CREATE DATABASE %1 OWNER %2;").arg(name_, test_server.userName()),
              &failed)) {
        if (why_not_.empty()) why_not_ = failed;
        ADD_FAILURE() << "a server, but no database of the test's own on it: " << why_not_;
      }
    }
  }
  ~OwnDatabase() {
    if (!pgpass_.isEmpty()) qputenv("PGPASSFILE", old_pgpass_);
    if (name_.isEmpty()) return;
    std::string failed;
    AsTestSuperuser("postgres", QString("DROP DATABASE IF EXISTS %1 WITH (FORCE);").arg(name_),
                    &failed);
  }
  OwnDatabase(const OwnDatabase&) = delete;
  OwnDatabase& operator=(const OwnDatabase&) = delete;

  // Empty when there is no server to test on, or the database could not be made (why_not).
  bool Ready() const { return why_not_.empty() && !name_.isEmpty(); }
  const std::string& WhyNot() const { return why_not_; }
  const QString& Name() const { return name_; }
  // postgresql://ROLE@host:port/NAME, as the test server's address with this database.
  QString Address(const QString& role = {}) const {
    QUrl url(address_);
    if (!role.isEmpty()) url.setUserName(role);
    return url.toString();
  }

 private:
  // The test server role's password, from the password file, for this database too: in a
  // password file of the test's own that the programs it starts read as well.
  bool Reachable(const QUrl& server) {
    old_pgpass_ = qgetenv("PGPASSFILE");
    QFile shared(old_pgpass_.isEmpty() ? QDir::homePath() + "/.pgpass" : QString(old_pgpass_));
    if (!shared.open(QIODevice::ReadOnly)) {
      why_not_ = "no password file for the test server's role";
      return false;
    }
    QByteArray lines = shared.readAll();
    if (!lines.endsWith('\n')) lines += '\n';
    const QByteArray user = server.userName().toUtf8();
    for (const QByteArray& line : QByteArray(lines).split('\n')) {
      const QList<QByteArray> fields = line.split(':');
      if (fields.size() >= 5 && fields[3] == user) {
        lines += fields[0] + ':' + fields[1] + ':' + name_.toUtf8() + ':' +
                 line.mid(fields[0].size() + fields[1].size() + fields[2].size() + 3) + '\n';
      }
    }
    pgpass_ = folder_.filePath("pgpass");
    QFile own(pgpass_);
    if (!own.open(QIODevice::WriteOnly) || own.write(lines) != lines.size()) {
      why_not_ = "cannot write a password file: " + own.errorString().toStdString();
      return false;
    }
    own.close();
    own.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qputenv("PGPASSFILE", pgpass_.toUtf8());
    return true;
  }

  QTemporaryDir folder_;
  QString pgpass_;
  QByteArray old_pgpass_;
  std::string why_not_;
  QString name_;
  QString address_;
};

}  // namespace kovit::testing
