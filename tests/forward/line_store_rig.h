#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <memory>
#include <optional>

#include "store/results_store.h"
#include "testkit/test_server.h"
#include "tests/store/empty_store.h"
#include "tests/support/tcp_proxy.h"

namespace kovit::testing {

// A line's store of the test's own: a database made for it on the test server, reached
// through a proxy that the test can stall or cut without disturbing any other test, and
// dropped at the end. Its address goes through the proxy's port, so the password comes from a
// password file of the rig's own that names any port and database for the test's role.
class LineStoreRig {
 public:
  // Empty with the reason when there is no server to test against; with a server there, a
  // rig that cannot be set up on it fails the test as well.
  std::string Start() {
    std::string why_not;
    const QString server = TestPostgres(&why_not);
    if (server.isEmpty()) return why_not;
    const QUrl url(server);
    role_ = url.userName();
    database_ = "kovit_line_" + QUuid::createUuid().toString(QUuid::Id128).left(16);
    std::string failed;
    if (!AsSuperuser("postgres", QString("CREATE DATABASE %1 OWNER %2").arg(database_, role_),
                     &failed)) {
      ADD_FAILURE() << failed;
      return "cannot make a database for the test: " + failed;
    }
    made_ = true;
    if (!PasswordFileForAnyPort()) {
      ADD_FAILURE() << "the test server's password file has no line for " << role_.toStdString();
      return "the test server's password file has no entry";
    }
    proxy_ = std::make_unique<TcpProxy>(static_cast<std::uint16_t>(url.port(5432)));
    address_ =
        QString("postgresql://%1@localhost:%2/%3").arg(role_).arg(proxy_->Port()).arg(database_);
    direct_ = QString("postgresql://%1@%2:%3/%4")
                  .arg(role_, url.host())
                  .arg(url.port(5432))
                  .arg(database_);
    return {};
  }

  ~LineStoreRig() {
    proxy_.reset();
    std::string ignored;
    if (made_) {
      AsSuperuser("postgres", QString("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database_),
                  &ignored);
    }
    if (old_passfile_) {
      if (old_passfile_->isEmpty()) {
        qunsetenv("PGPASSFILE");
      } else {
        qputenv("PGPASSFILE", *old_passfile_);
      }
    }
  }

  const QString& Address() const { return address_; }
  TcpProxy& Proxy() { return *proxy_; }

  // The line's store opened as a line's administrator would, on the server itself, not
  // through the proxy: made or brought to `version` (0: as it is).
  std::unique_ptr<store::ResultsStore> Open(int version = store::ResultsStore::kSchemaVersion) {
    auto opened = store::ResultsStore::Open(direct_, store::ResultsStore::Mode::kCreate, version);
    if (!opened) {
      ADD_FAILURE() << opened.error().text.toStdString();
      return nullptr;
    }
    return std::move(*opened);
  }

  // A number the line's store answers, or -1 with the test failed.
  int Count(const QString& sql) {
    auto store = Open(0);
    if (!store) return -1;
    QSqlQuery query(store->Database());
    if (!query.exec(sql) || !query.next()) {
      ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
      return -1;
    }
    return query.value(0).toInt();
  }

  // A statement as the line's administrator runs it.
  void Exec(const QString& sql) {
    auto store = Open(0);
    ASSERT_TRUE(store);
    QSqlQuery query(store->Database());
    ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": "
                                 << query.lastError().text().toStdString();
  }

 private:
  // The role's password for any host, port and database: the rig reaches the server by its
  // address and through the proxy on localhost.
  bool PasswordFileForAnyPort() {
    const QByteArray old = qgetenv("PGPASSFILE");
    old_passfile_ = old;
    QFile known(old.isEmpty() ? QDir::homePath() + "/.pgpass" : QString::fromLocal8Bit(old));
    if (!known.open(QIODevice::ReadOnly)) return false;
    QByteArray password;
    for (const QByteArray& line : known.readAll().split('\n')) {
      const QList<QByteArray> fields = line.split(':');
      if (fields.size() == 5 && fields[3] == role_.toUtf8()) password = fields[4];
    }
    if (password.isEmpty()) return false;
    QFile mine(folder_.filePath("pgpass"));
    if (!mine.open(QIODevice::WriteOnly)) return false;
    mine.write("*:*:*:" + role_.toUtf8() + ":" + password + "\n");
    mine.close();
    mine.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qputenv("PGPASSFILE", mine.fileName().toLocal8Bit());
    return true;
  }

  QTemporaryDir folder_;
  QString role_;
  QString database_;
  QString address_;
  QString direct_;
  bool made_ = false;
  std::optional<QByteArray> old_passfile_;
  std::unique_ptr<TcpProxy> proxy_;
};

}  // namespace kovit::testing
