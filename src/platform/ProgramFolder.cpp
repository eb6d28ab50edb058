/*
 * Picks the program folder: a --home argument first, else the executable's folder when the
 * portable marker sits there and the folder is writable, else the per-user data folder. The
 * one-argument form only fills in the real executable and data folders, so the rule itself can be
 * run with any folders.
 */
#include "ProgramFolder.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavrin {

QString resolveProgramFolder(const QStringList& arguments) {
    return resolveProgramFolder(arguments, QCoreApplication::applicationDirPath(),
                                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString resolveProgramFolder(const QStringList& arguments, const QString& executableFolder,
                             const QString& userDataFolder) {
    QString folder;
    // Index 0 is the program itself. The first --home found wins, and a bare --home given as the
    // last argument is passed over.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--home") && i + 1 < arguments.size()) {
            folder = arguments.at(i + 1);
            break;
        }
        if (a.startsWith(QLatin1String("--home="))) {
            // 7 is the length of "--home=", so "--home=/books" gives "/books". A bare "--home="
            // leaves the folder empty, and the default rule then applies.
            folder = a.mid(7);
            break;
        }
    }
    if (folder.isEmpty()) {
        const bool portable = !executableFolder.isEmpty() &&
                              QFileInfo::exists(QDir(executableFolder).filePath(portableMarkerName())) &&
                              QFileInfo(executableFolder).isWritable();
        folder = portable ? executableFolder : userDataFolder;
    }
    QDir().mkpath(folder);
    // A relative folder is made absolute against the current working directory.
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QString joinPath(const QString& folder, const QString& name) { return QDir::cleanPath(QDir(folder).filePath(name)); }

} // namespace tavrin
