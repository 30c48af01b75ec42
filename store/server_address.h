#pragma once

#include <QString>

#include "record/expected.h"

namespace kovit::store {

// A postgresql://user@host:port/database?parameters address, taken apart. The parameters are
// the few of libpq's that a line needs (TLS, a time-out, a name in the server's list), in
// libpq's own connection-string form, ready for QPSQL's connect options.
struct ServerAddress {
  QString host;
  int port = -1;
  QString database;
  QString user;
  QString connect_options;
};

// The address, or what is wrong with it. A password in it, as user:password@ or as a
// parameter, is refused without repeating it: it would stand in shell histories, process
// lists and every message naming the store.
Expected<ServerAddress> ParseServerAddress(const QString& where);

}  // namespace kovit::store
