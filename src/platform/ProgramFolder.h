#pragma once
#include <QString>
#include <QStringList>

namespace tavrin {

// Where index.mdb, the template, the account-set files and the manual live: the folder given with --home,
// else the executable's folder when it is writable (a portable install), else the per-user data folder.
// Returns the absolute path without a trailing separator; the folder is created when missing.
QString resolveProgramFolder(const QStringList& arguments);

// Joins a folder and a file name (or relative path) with the platform separator handling of QDir.
QString joinPath(const QString& folder, const QString& name);

} // namespace tavrin
