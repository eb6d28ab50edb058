/*
 * Desktop-backed implementations of Desktop and FileDialogs. Documents go to the associated
 * application through QDesktopServices, whose false return reports that opening failed. The
 * dialogs are parented to the active window, and the empty path that QFileDialog gives on Cancel
 * becomes an empty optional.
 */
#include "Desktop.h"
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace tavrin {

bool SystemDesktop::openDocument(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

std::optional<QString> SystemFileDialogs::openFile(const QString& title, const QString& filter) {
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(), filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> SystemFileDialogs::saveFile(const QString& title, const QString& suggestedPath,
                                                   const QString& filter) {
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), title, suggestedPath, filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

} // namespace tavrin
