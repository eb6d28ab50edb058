#include "Manual.h"
#include "platform/ProgramFolder.h"
#include "platform/Titles.h"
#include "platform/Ui.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace tavrin {

namespace {
// Replaces the file only when its content differs, so a manual the user opened is not rewritten for nothing.
bool writeIfDifferent(const QString& resource, const QString& target, QString* error) {
    QFile in(resource);
    if (!in.open(QIODevice::ReadOnly)) return true; // not built into this program: nothing to write
    const QByteArray content = in.readAll();
    QFile existing(target);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return true;
    existing.close();
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size()) {
        if (error) *error = QStringLiteral("%1：%2").arg(target, out.errorString());
        return false;
    }
    return true;
}
} // namespace

QString writeManual(const QString& programFolder, QString* error) {
    const QString path = joinPath(programFolder, QStringLiteral("操作手册.html"));
    if (!writeIfDifferent(QStringLiteral(":/manual/操作手册.html"), path, error)) return {};
    const QString pictures = joinPath(programFolder, QStringLiteral("操作手册图片"));
    QDirIterator it(QStringLiteral(":/manual/操作手册图片"));
    bool made = false;
    while (it.hasNext()) {
        const QString resource = it.next();
        if (!made) made = QDir().mkpath(pictures);
        // A missing picture leaves a gap in the manual, not a manual that cannot be read.
        writeIfDifferent(resource, joinPath(pictures, QFileInfo(resource).fileName()), nullptr);
    }
    return path;
}

ManualWindow::ManualWindow(const QString& manualPath, QWidget* parent) : QDialog(parent) {
    setupWindow(this, QStringLiteral("操作手册"), QStringLiteral("操作手册"), QSize(900, 700), Placement::Centred, true);
    auto* browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("手册浏览框"));
    browser->setOpenLinks(true);
    browser->setSearchPaths({QFileInfo(manualPath).absolutePath()});
    browser->setSource(QUrl::fromLocalFile(manualPath));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
}

void openManual(AppContext& ctx, QWidget* parent) {
    QString error;
    const QString path = writeManual(ctx.programFolder(), &error);
    if (path.isEmpty()) return ctx.messages.warning(QStringLiteral("无法写出操作手册：%1").arg(error), Title::Hint);
    if (ctx.desktop.openDocument(path)) return;
    // No browser on this desktop: the manual opens inside the program.
    ManualWindow w(path, parent);
    ctx.navigator.openModal(&w);
}

} // namespace tavrin
