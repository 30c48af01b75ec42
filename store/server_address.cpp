#include "store/server_address.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <array>

namespace kovit::store {

namespace {

// What a line sets: how the server is proven (TLS and its certificates), how long a station
// waits for a server that does not answer, and the name the server lists it under.
constexpr std::array kAllowedParameters = {"sslmode", "sslrootcert",     "sslcert",
                                           "sslkey",  "connect_timeout", "application_name"};

const char* const kNoPassword =
    "give it through the server's password file (~/.pgpass, or the file PGPASSFILE names) or "
    "PGPASSWORD instead, never in the address";

bool Allowed(const QString& name) {
  for (const char* allowed : kAllowedParameters) {
    if (name == QLatin1String(allowed)) return true;
  }
  return false;
}

// A value in libpq's connection-string form: quoted, with its quotes and backslashes escaped.
QString Quoted(QString value) {
  value.replace("\\", "\\\\").replace("'", "\\'");
  return "'" + value + "'";
}

// The address shown in a message: without its parameters, which might hold anything.
QString Shown(const QString& where) {
  return where.section('?', 0, 0);
}

}  // namespace

Expected<ServerAddress> ParseServerAddress(const QString& where) {
  // Looked for in the text itself first: an address QUrl cannot read may still hold one, and
  // every later message names the address.
  static const QRegularExpression user_and_password("^[a-z]+://[^/@?]*:[^/@?]*@");
  if (user_and_password.match(where).hasMatch()) {
    return Error{QString("the store's address holds a password (user:password@): ") + kNoPassword};
  }
  // The parameters are read apart from the rest: a Windows station's certificate is at a
  // path such as C:\kovit\ca.crt, whose backslashes a strict URL does not take.
  const qsizetype mark = where.indexOf('?');
  const QUrl address(mark < 0 ? where : where.left(mark), QUrl::StrictMode);
  if (!address.isValid() || address.path().size() < 2 || address.host().isEmpty()) {
    return Error{"not a postgresql://user@host:port/database address: " + Shown(where)};
  }
  ServerAddress server;
  server.host = address.host();
  server.port = address.port();
  server.database = address.path().mid(1);
  server.user = address.userName();
  QStringList options;
  const QStringList items =
      mark < 0 ? QStringList() : where.mid(mark + 1).split('&', Qt::SkipEmptyParts);
  for (const QString& item : items) {
    const QString name = QUrl::fromPercentEncoding(item.section('=', 0, 0).toUtf8());
    const QString value = QUrl::fromPercentEncoding(item.section('=', 1).toUtf8());
    if (name.compare("password", Qt::CaseInsensitive) == 0 ||
        name.compare("passfile", Qt::CaseInsensitive) == 0) {
      return Error{QString("the store's address holds a %1 parameter: ").arg(name.toLower()) +
                   kNoPassword};
    }
    if (!Allowed(name)) {
      return Error{
          QString("the store's address holds the parameter '%1', which it does not "
                  "take; it takes %2")
              .arg(name,
                   QStringList{kAllowedParameters.begin(), kAllowedParameters.end()}.join(", "))};
    }
    // QPSQL turns every ';' of its options into a space: a value holding one would be cut.
    if (value.contains(';') || value.isEmpty()) {
      return Error{
          QString("the store's address gives %1 an empty value or one holding ';'").arg(name)};
    }
    options << name + "=" + Quoted(value);
  }
  server.connect_options = options.join(";");
  return server;
}

}  // namespace kovit::store
