#pragma once
#include <QString>
#include <QStringList>

namespace tavrin {

// Where index.mdb, the template, the account-set files and the manual live: the folder given with --home;
// else the executable's folder when it marks itself as portable (a file named "portable" beside the
// executable) and is writable; else the per-user data folder (~/.local/share/tavrin). A build folder is
// never the default, so a clean rebuild cannot delete the books.
// Returns the absolute path without a trailing separator; the folder is created when missing.
QString resolveProgramFolder(const QStringList& arguments);
// The same rule with the executable's folder and the per-user data folder given.
QString resolveProgramFolder(const QStringList& arguments, const QString& executableFolder,
                             const QString& userDataFolder);

// The file whose presence beside the executable makes its folder the program folder.
inline QString portableMarkerName() {
    return QStringLiteral("portable");
}

// Joins a folder and a file name (or relative path) with the platform separator handling of QDir.
QString joinPath(const QString& folder, const QString& name);

} // namespace tavrin
