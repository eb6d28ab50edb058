#pragma once
// The databases of a PostgreSQL server that hold account sets: what a database holds, creating one for a new
// set and dropping one with its set. Only a server has databases of its own to administer, so the server's
// catalog and its statements for whole databases are named here, beside its dialect, and nowhere else.
#include "Database.h"

namespace tavrin::ServerAdmin {

// What the database at an address holds. HalfMade: a set whose move or creation has not finished (or was
// killed): not a set yet, and cleared by a retry.
enum class State { NoDatabase, Empty, HoldsSet, HalfMade, HoldsOther };
State stateOf(const ServerAddress& address, const QString& password);

// Why a typed name cannot be the name of a set's database on a server, or empty when it can. The server keeps
// 63 bytes of a name (longer ones it cuts silently, and a later connection by the whole name would miss).
QString databaseNameProblem(const QString& name);

// Creates the database named by `address` as its user, through the server's maintenance database. A user
// without the right to create databases is told so (DbError); nothing is created then. A database that is
// already there is refused unless it is empty or a half-made set: a creation killed a moment ago can still
// complete on the server after its caller looked, and a retry must be able to take it over. Returns whether
// this call created the database.
bool createDatabase(const ServerAddress& address, const QString& password);

// How many other connections are open on the database at `address` (other copies of the program).
int otherSessions(const ServerAddress& address, const QString& password);

// Drops the database at `address`. Refused (DbError, cause InUse) while any other connection is open on it;
// returns false, dropping nothing, when the user may not drop it (the owner or an administrator may).
bool dropDatabase(const ServerAddress& address, const QString& password);

} // namespace tavrin::ServerAdmin
