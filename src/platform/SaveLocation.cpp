/*
 * Builds the path the save dialog offers and handles what follows the write. startFolder picks the
 * remembered folder, then the documents folder, then home. suggestedFileName adds the period and
 * cleans the name, and askSavePath joins the two and asks through the dialogs seam. offerToOpen
 * stores the folder under the key startFolder reads next time, then asks before opening the file.
 */
#include "SaveLocation.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace tavrin {

namespace {
const QString kFolderKey = QStringLiteral("export/folder");

QString startFolder(const MachineMemory& memory) {
    const QString last = memory.text(kFolderKey);
    // A remembered folder that no longer exists falls through to the documents folder.
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}
} // namespace

QString safeFileName(const QString& title, const QString& fallback) {
    QString name = title.trimmed();
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar& ch : name)
        if (forbidden.contains(ch) || ch.unicode() < 0x20) ch = QLatin1Char('_');
    // Names that would mean the current or parent folder also take the fallback.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) name = fallback;
    return name;
}

QString suggestedFileName(const QString& title, const QString& period, const QString& suffix) {
    // "凭证2026-12-5" already says when; a book or statement gets the month it shows.
    static const QRegularExpression dated(QStringLiteral("\\d{4}"));
    QString name = title.trimmed();
    // Any run of four digits counts as a date: "Ledger" with period "2026年12月" becomes
    // "Ledger_2026年12月", while "凭证2026-12-5" is left as it is.
    if (!period.isEmpty() && !dated.match(name).hasMatch()) name += QLatin1Char('_') + period;
    return safeFileName(name, QStringLiteral("导出")) + suffix;
}

std::optional<QString> askSavePath(const SaveSeams& seams, const QString& dialogTitle, const QString& title,
                                   const QString& suffix, const QString& filter) {
    const QString suggested = QDir(startFolder(seams.memory)).filePath(suggestedFileName(title, seams.period, suffix));
    std::optional<QString> path = seams.dialogs.saveFile(dialogTitle, suggested, filter);
    if (!path || path->isEmpty()) return std::nullopt;
    // Only a path with no suffix at all gets one, so a typed "report.pdf" is kept even when suffix
    // is ".xlsx".
    if (QFileInfo(*path).suffix().isEmpty()) *path += suffix;
    return path;
}

void offerToOpen(const SaveSeams& seams, const QString& path, const QString& kind) {
    seams.memory.setValue(kFolderKey, QFileInfo(path).absolutePath());
    const QString shown = QDir::toNativeSeparators(path);
    if (!seams.messages.question(QStringLiteral("%1已保存到：\n%2\n是否现在打开?").arg(kind, shown), QStringLiteral("提示")))
        return;
    if (!seams.desktop.openDocument(path))
        seams.messages.warning(
            QStringLiteral("%1已保存到“%2”，但无法打开它。请检查是否安装了能打开它的程序。").arg(kind, shown),
            QStringLiteral("提示"));
}

} // namespace tavrin
