#pragma once

#include <QString>

#include "record/expected.h"

namespace kovit::store {

// kCreate makes the store when it is not there and brings its schema up to date, as a
// station does with its own file and the line database's owner with the line's (a SQLite
// file's folder must be there: a store named in a folder that is not is a mistake, never
// made here); kExisting, for reading, refuses a store that is not there yet and brings an
// older one up to date; kAsItIs, for a store this program uses but does not own (the line's,
// to a station or a report), neither makes nor upgrades anything, and refuses a store that is
// not there or whose schema is not exactly this program's.
enum class OpenMode { kCreate, kExisting, kAsItIs };

// Whether `where` names a PostgreSQL server rather than a SQLite file.
bool NamesAServer(const QString& where);

// How a program that adds runs opens `where`, and one that only reads it: a station's own
// SQLite file is made and kept up to date by the station; the line's PostgreSQL database is
// shared, made and upgraded by its owner alone (kovit-production-test --upgrade-store), and
// used by every other program as it is.
OpenMode ForAdding(const QString& where);
OpenMode ForReading(const QString& where);

// Opens `where` as the Qt SQL connection `connection`: a file path (SQLite) or a
// postgresql://user@host:port/database address, which never holds a password.
Done OpenConnection(const QString& connection, const QString& where, OpenMode mode);

}  // namespace kovit::store
