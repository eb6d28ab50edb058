#pragma once
// Moving an account set between engines (a file set onto a server and back, the portable copy of a server
// set): every table, column by column by name, rows in their stored order.
#include "Database.h"
#include "platform/Progress.h"

namespace tavrin::SetTransfer {

// The tables of a database of the given kind.
QStringList tablesOf(Database::Kind kind);
// Copies every row of every table of `from` into the same tables of `to` (which must be empty), in one
// transaction on `to`, reading `from` in one snapshot. Tells how far it has come by rows copied.
void copyTables(const Database& from, Database& to, Progress& progress = noProgress());
// The tables whose rows differ between the two (values compared as numbers where either side holds a
// number, texts exactly, NULL only equal to NULL); empty when the two hold the same books. Both sides are
// read row by row in step, so a set of any size is compared in little memory.
QStringList differingTables(const Database& a, const Database& b, Progress& progress = noProgress());

} // namespace tavrin::SetTransfer
