#include "store/connection.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include "store/sql.h"

namespace kovit::store {

namespace {

// A server that a network cut off without a word (packets dropped, not refused) is found
// gone within seconds, never waited on for the system's minutes: the connection must be made
// within connect_timeout, the kernel asks an idle connection every few seconds whether the
// other end is still there, and data the server never acknowledges ends the connection.
// Every connection to a server gets the same: one home for these numbers.
void BoundWaitsOnTheNetwork(QSqlDatabase& database) {
  database.setConnectOptions(
      "connect_timeout=5;keepalives=1;keepalives_idle=5;keepalives_interval=2;"
      "keepalives_count=3;tcp_user_timeout=15000");
}

}  // namespace

bool NamesAServer(const QString& where) {
  return where.startsWith("postgresql://") || where.startsWith("postgres://");
}

Done OpenConnection(const QString& connection, const QString& where, OpenMode mode) {
  QSqlDatabase database;
  if (NamesAServer(where)) {
    const QUrl address(where);
    if (!address.isValid() || address.path().size() < 2) {
      return Error{"not a postgresql://user@host:port/database address: " + where};
    }
    if (!address.password().isEmpty()) {
      return Error{
          "the address holds a password: give it through the server's password file "
          "(~/.pgpass) or PGPASSWORD instead, never on the command line"};
    }
    database = QSqlDatabase::addDatabase("QPSQL", connection);
    database.setHostName(address.host());
    if (address.port() > 0) database.setPort(address.port());
    database.setDatabaseName(address.path().mid(1));
    database.setUserName(address.userName());
    BoundWaitsOnTheNetwork(database);
  } else {
    if (where.isEmpty()) return Error{"no store named"};
    const QFileInfo file(where);
    if (mode != OpenMode::kCreate && !file.isFile()) {
      return Error{"there is no store " + QDir::toNativeSeparators(where)};
    }
    // A folder that is not there is most likely a mistyped name: made here, it would hide
    // the runs in a store nobody reads.
    if (!QFileInfo(file.absolutePath()).isDir()) {
      return Error{"there is no folder " + QDir::toNativeSeparators(file.absolutePath()) +
                   " for the store"};
    }
    database = QSqlDatabase::addDatabase("QSQLITE", connection);
    database.setDatabaseName(where);
  }
  if (!database.isValid()) {
    return Error{"this build has no Qt SQL driver " + database.driverName() + " for the store " +
                 where};
  }
  if (!database.open()) {
    return Failed("cannot open the store " + where, database);
  }
  if (!IsPostgres(database)) {
    QSqlQuery pragma(database);
    if (!pragma.exec("PRAGMA foreign_keys = ON")) {
      return Failed("cannot open the store " + where, pragma);
    }
  }
  return {};
}

}  // namespace kovit::store
