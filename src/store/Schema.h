#pragma once
#include "Database.h"

namespace tavrin {

// The stored format, kept as code with a version number: a later change is a step in migrate().
namespace Schema {
qint64 applicationId(Database::Kind kind);
int currentVersion(Database::Kind kind);
// Creates every table and index of the database's kind and stamps the application id and version.
void create(Database& db);
// Takes every table of the database's kind and the stamp away again, in one transaction: a copy into a
// server database that failed half-way leaves that database as it was given.
void drop(Database& db);
// Brings a file of an older version up to the current one.
void migrate(Database& db, int fromVersion);
// Names of the tables of an account-set file, in the order they are created.
QStringList accountSetTables();
} // namespace Schema

} // namespace tavrin
