#pragma once
#include "Database.h"
#include <optional>

namespace tavrin {

// The stored format, kept as code with a version number: a later change is a step in migrate().
namespace Schema {
qint64 applicationId(Database::Kind kind);
int currentVersion(Database::Kind kind);
// Creates every table and index of the database's kind and stamps the application id and version.
void create(Database& db);
// A set being built in a server database (a move or a creation) gets the mark of its builder instead of the
// stamp, in the transaction that makes its tables: until finish() stamps it, no machine opens or registers
// it, and a retry of the same work recognises and clears it.
struct Unfinished {
    QString source;        // who builds it: the file a move comes from, or the creation
    bool compared = false; // the copy is complete and compared; only the registry and the stamp are missing
};
void createUnfinished(Database& db, const QString& source);
std::optional<Unfinished> unfinished(const Database& db);
void markCompared(Database& db);
// Stamps the set and takes the mark away, in one transaction.
void finish(Database& db);
// Takes every table of the database's kind and the stamp away again, in one transaction: a copy into a
// server database that failed half-way leaves that database as it was given.
void drop(Database& db);
// Brings a file of an older version up to the current one.
void migrate(Database& db, int fromVersion);
// Names of the tables of an account-set file, in the order they are created.
QStringList accountSetTables();
} // namespace Schema

} // namespace tavrin
