#pragma once

#include <QString>

#include "record/expected.h"
#include "store/server_watch.h"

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
// postgresql://user@host:port/database address, which never holds a password. A server's
// connection is made, and its session set up, by `until` (see server_watch.h), or each of
// its questions within kServerAnswerBound when there is none. With a deadline, the session
// also asks the server to give up each statement itself shortly before it
// (statement_timeout): a server slow to answer then says so (SQLSTATE 57014), where a
// connection cut at the deadline could not tell it from a network gone silent.
Done OpenConnection(const QString& connection, const QString& where, OpenMode mode,
                    Deadline until = kNoDeadline);

// How long before a deadline the server is asked to give up a statement (see above): time
// for its answer to come back before the watch cuts the connection.
inline constexpr std::chrono::milliseconds kServerGivesUpBefore{500};
// The statement_timeout, in milliseconds, that leaves the server that time before `until`;
// 0 when too little is left to ask it.
int ServerGivesUpAfterMs(Deadline until);

}  // namespace kovit::store
