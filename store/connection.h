#pragma once

#include <QString>

#include "record/expected.h"

namespace kovit::store {

// kCreate makes the store when it is not there, as a station and an import do (a SQLite
// file's folder must be there: a store named in a folder that is not is a mistake, never
// made here); kExisting, for reading, refuses a store that is not there yet; kAsItIs, for a
// store this program writes to but does not own (the line's, to a station), refuses one that
// is not there or whose schema is not exactly this program's, and never upgrades it.
enum class OpenMode { kCreate, kExisting, kAsItIs };

// Whether `where` names a PostgreSQL server rather than a SQLite file.
bool NamesAServer(const QString& where);

// Opens `where` as the Qt SQL connection `connection`: a file path (SQLite) or a
// postgresql://user@host:port/database address, which never holds a password.
Done OpenConnection(const QString& connection, const QString& where, OpenMode mode);

}  // namespace kovit::store
