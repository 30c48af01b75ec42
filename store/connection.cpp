#include "store/connection.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "store/server_address.h"
#include "store/server_watch.h"
#include "store/sql.h"

namespace kovit::store {

namespace {

// A server that a network cut off without a word (packets dropped, not refused) is found
// gone within seconds, never waited on for the system's minutes: the connection must be made
// within connect_timeout, the kernel asks an idle connection every few seconds whether the
// other end is still there, and data the server never acknowledges ends the connection.
// Every connection to a server gets the same: one home for these numbers.
// An option the address names itself comes after these, and libpq takes the later one.
// A deadline comes last of all: libpq's connecting is the one wait the watch cannot cut (the
// driver holds no connection until it is made), so connect_timeout is made to end within it,
// whatever the address says. libpq takes no less than 2 s, and gives each of a name's
// addresses that long.
void BoundWaitsOnTheNetwork(QSqlDatabase& database, const QString& from_the_address,
                            Deadline until) {
  QString options =
      "connect_timeout=5;keepalives=1;keepalives_idle=5;keepalives_interval=2;"
      "keepalives_count=3;tcp_user_timeout=15000";
  if (!from_the_address.isEmpty()) options += ";" + from_the_address;
  if (until != kNoDeadline) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Left(until)).count();
    options += QString(";connect_timeout=%1").arg(std::clamp<qint64>(seconds, 2, 5));
  }
  database.setConnectOptions(options);
}

// "6 s", "5.5 s": a bound as a person reads it.
QString InSeconds(std::chrono::milliseconds bound) {
  return QString::number(std::round(double(bound.count()) / 100.0) / 10.0) + " s";
}

}  // namespace

bool NamesAServer(const QString& where) {
  return where.startsWith("postgresql://") || where.startsWith("postgres://");
}

OpenMode ForAdding(const QString& where) {
  return NamesAServer(where) ? OpenMode::kAsItIs : OpenMode::kCreate;
}

OpenMode ForReading(const QString& where) {
  return NamesAServer(where) ? OpenMode::kAsItIs : OpenMode::kExisting;
}

int ServerGivesUpAfterMs(Deadline until) {
  if (until == kNoDeadline) return 0;
  const auto left = Left(until) - kServerGivesUpBefore;
  return left.count() > 0 ? int(std::min<qint64>(left.count(), INT_MAX)) : 0;
}

Done OpenConnection(const QString& connection, const QString& where, OpenMode mode,
                    Deadline until) {
  QSqlDatabase database;
  if (NamesAServer(where)) {
    const auto address = ParseServerAddress(where);
    if (!address) return address.error();
    database = QSqlDatabase::addDatabase("QPSQL", connection);
    database.setHostName(address->host);
    if (address->port > 0) database.setPort(address->port);
    database.setDatabaseName(address->database);
    database.setUserName(address->user);
    BoundWaitsOnTheNetwork(database, address->connect_options, until);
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
  bool opened = false;
  bool cut = false;
  // The opening and the session's set-up are bounded together.
  const Deadline set_up_by = Sooner(until, kServerAnswerBound);
  const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(
      set_up_by - std::chrono::steady_clock::now());
  {
    const ServerWatch watch(ServerWatch::Opening{}, database, set_up_by);
    opened = database.open();
    cut = watch.Cut();
  }
  // The driver may call a connection open whose questions after connecting went unanswered.
  const auto unanswered = [&] {
    database.close();
    return Error{QString("cannot open the store %1: the server did not answer within %2")
                     .arg(where.section('?', 0, 0), InSeconds(bound))};
  };
  if (cut) return unanswered();
  if (!opened) return Failed("cannot open the store " + where.section('?', 0, 0), database);
  if (IsPostgres(database)) {
    // A report sorts and sums a month of a line's runs in one statement: in memory, not in
    // files (the server's default allows 4 MB), without compiling it first (JIT pays back
    // only on statements that run for seconds) and without parallel workers (a month's runs
    // are found by an index in tens of milliseconds; starting the workers took longer than
    // that on a 2-core server: the faults' Pareto 48 ms with them, 11 ms without). A server
    // before version 11 has no JIT, one before 9.6 no workers, and no setting for them.
    // Bounded as the opening is: a network gone silent here held a station's forward for ever.
    const ServerWatch watch(database, set_up_by);
    std::vector<QString> settings = {
        "SELECT set_config('work_mem', '64MB', false)",
        "SELECT set_config(name, CASE name WHEN 'jit' THEN 'off' ELSE '0' END, false) FROM "
        "pg_settings WHERE name IN ('jit', 'max_parallel_workers_per_gather')"};
    // Asked first, so that it bounds the others too.
    if (const int gives_up = ServerGivesUpAfterMs(until); gives_up > 0) {
      settings.insert(settings.begin(),
                      QString("SELECT set_config('statement_timeout', '%1', false)").arg(gives_up));
    }
    for (const QString& setting : settings) {
      QSqlQuery set(database);
      if (!set.exec(setting)) {
        if (watch.Cut()) return unanswered();
        return Failed("cannot open the store " + where.section('?', 0, 0), set);
      }
    }
  } else {
    QSqlQuery pragma(database);
    if (!pragma.exec("PRAGMA foreign_keys = ON")) {
      return Failed("cannot open the store " + where, pragma);
    }
  }
  return {};
}

}  // namespace kovit::store
