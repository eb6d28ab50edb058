#pragma once
// Moving the logged-in account set from its file in the program folder onto a database server, and back.
// The books are copied whole, every table is compared after the copy, and only when all agree does the
// registry row point at the new place; until then the set stays where it was and nothing of the half-made
// copy is left behind. The old place is never destroyed: the file is kept under a new name, the server
// database is left as it is.
#include "Registry.h"
#include "platform/Outcome.h"
#include "platform/Progress.h"
#include <QDateTime>

namespace tavrin::SetMove {

// What the command is called in the menu for a set where `session` lives.
QString commandCaption(const Database& session);
inline const QString kToServerCaption = QStringLiteral("移到数据库服务器…");
inline const QString kToFileCaption = QStringLiteral("移回本机文件…");

// The right the command needs (the top one), checked against the stored right of the user's number.
Outcome mayMove(const Database& session, const QString& userNumber);

// Moves the set `setName`, open in `session` as a file, into the empty database at `target` (password
// empty: the client library reads the user's own password file). On success `session` is the connection
// to the server; on a refusal or failure it is the file again, reopened as it was.
Outcome moveToServer(Registry& registry, const QString& setName, Database& session, const QString& userNumber,
                     const ServerAddress& target, const QString& password, Progress& progress = noProgress());

// Moves the set `setName`, open in `session` on a server, into a new file in the program folder named
// after its database name. On success `session` is the connection to the file; otherwise it is unchanged.
Outcome moveToFile(Registry& registry, const QString& setName, Database& session, const QString& userNumber,
                   Progress& progress = noProgress());

// The name the old file of a set moved onto a server is kept under: "<file>.moved-<date and time>".
QString keptFileName(const QString& setFile, const QDateTime& when);

} // namespace tavrin::SetMove
