/*
 * Shows the manual that is built into the program and hands a written copy of it to the desktop's
 * browser. The window reads the manual straight from the program's resources, fills its table of
 * contents from the manual's h2 headings, and searches forward through the text, starting again
 * from the top after the last match. Only the browser button writes files: writeManual copies the
 * manual and its pictures into the program folder. When that fails, it copies them into the
 * temporary folder instead. writeIfDifferent skips any file whose content already matches.
 */
#include "Manual.h"
#include "platform/ProgramFolder.h"
#include "platform/Titles.h"
#include "platform/Ui.h"
#include <QDir>
#include <algorithm>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace tavrin {

namespace {
// The same resource path serves three uses: the text the chapters are read from, the files
// writeManual copies, and, prefixed with "qrc", the browser's source URL "qrc:/manual/操作手册.html".
const QString kManualResource = QStringLiteral(":/manual/操作手册.html");

// Replaces the file only when its content differs, so a manual the user opened is not rewritten for nothing.
bool writeIfDifferent(const QString& resource, const QString& target, QString* error) {
    QFile in(resource);
    if (!in.open(QIODevice::ReadOnly)) return true; // not built into this program: nothing to write
    const QByteArray content = in.readAll();
    QFile existing(target);
    // A target that does not exist yet fails to open here and falls through to the write.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return true;
    // The read handle is closed before the same file is opened again for writing.
    existing.close();
    QFile out(target);
    // A short write counts as a failure too, and the error names the target path with Qt's reason.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size()) {
        if (error) *error = QStringLiteral("%1：%2").arg(target, out.errorString());
        return false;
    }
    return true;
}

QString manualText() {
    QFile f(kManualResource);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

QString writeManual(const QString& folder, QString* error) {
    const QString path = joinPath(folder, QStringLiteral("操作手册.html"));
    // When the manual itself cannot be written, no pictures are copied and the empty path reports
    // the failure.
    if (!writeIfDifferent(kManualResource, path, error)) return {};
    const QString pictures = joinPath(folder, QStringLiteral("操作手册图片"));
    QDirIterator it(QStringLiteral(":/manual/操作手册图片"));
    bool made = false;
    while (it.hasNext()) {
        const QString resource = it.next();
        // The pictures folder is made on the first picture only, so a program with no embedded
        // pictures leaves no empty folder.
        if (!made) made = QDir().mkpath(pictures);
        // A missing picture leaves a gap in the manual, not a manual that cannot be read.
        writeIfDifferent(resource, joinPath(pictures, QFileInfo(resource).fileName()), nullptr);
    }
    return path;
}

QVector<ManualChapter> manualChapters(const QString& html) {
    QVector<ManualChapter> chapters;
    // Only headings written exactly as <h2 id="...">, on one line, are matched. For example, <h2
    // id="start">开始</h2> gives anchor "start" and title "开始". The title keeps any inner markup as
    // it stands.
    static const QRegularExpression heading(QStringLiteral("<h2 id=\"([^\"]+)\">(.*?)</h2>"));
    for (auto it = heading.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        chapters.append({m.captured(1), m.captured(2)});
    }
    return chapters;
}

ManualWindow::ManualWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setupWindow(this, QStringLiteral("操作手册"), QStringLiteral("操作手册"), QSize(1100, 760), Placement::Centred, true);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("查找编辑框"));
    m_search->setPlaceholderText(QStringLiteral("查找(Ctrl+F)：输入文字后按 Enter，再按 Enter 找下一处"));
    m_searchState = new QLabel(this);
    m_searchState->setObjectName(QStringLiteral("查找结果标签"));
    auto* browserButton = new QPushButton(QStringLiteral("在浏览器中打开(&B)"), this);
    browserButton->setObjectName(QStringLiteral("浏览器按钮"));
    // With neither button auto-default, Enter in the search box only searches and does not press a
    // button.
    browserButton->setAutoDefault(false);
    auto* closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("关闭按钮"));
    closeButton->setAutoDefault(false);

    m_contents = new QListWidget(this);
    m_contents->setObjectName(QStringLiteral("目录列表"));
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("手册浏览框"));
    m_browser->setOpenLinks(true);
    // Links inside the manual are followed in the window; links that point outside it are not
    // opened.
    m_browser->setOpenExternalLinks(false);
    // Read from the program itself: nothing to write, so it opens on read-only media too.
    m_browser->setSource(QUrl(QStringLiteral("qrc") + kManualResource));

    // A manual missing from the resources gives empty text, so the contents list stays empty.
    for (const ManualChapter& c : manualChapters(manualText())) {
        auto* item = new QListWidgetItem(c.title, m_contents);
        item->setData(Qt::UserRole, c.anchor);
    }
    // The list is as wide as its longest title plus 24 pixels, but never narrower than 160. A
    // title hint of 100 gives 124, so the width becomes 160.
    const int contentsWidth = m_contents->sizeHintForColumn(0) + 24;
    m_contents->setMaximumWidth(std::max(160, contentsWidth));
    // Both activation (Enter or double-click) and a single click jump to the chapter's anchor.
    connect(m_contents, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { m_browser->scrollToAnchor(item->data(Qt::UserRole).toString()); });
    connect(m_contents, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { m_browser->scrollToAnchor(item->data(Qt::UserRole).toString()); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { findNext(m_search->text()); });
    connect(browserButton, &QPushButton::clicked, this, &ManualWindow::openInBrowser);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        m_search->setFocus();
        m_search->selectAll();
    });

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查找"), this));
    top->addWidget(m_search, 1);
    top->addWidget(m_searchState);
    top->addStretch();
    top->addWidget(browserButton);
    top->addWidget(closeButton);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_contents);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    m_contents->setFocus();
}

bool ManualWindow::findNext(const QString& text) {
    if (text.isEmpty()) {
        m_searchState->clear();
        return false;
    }
    // find searches forward from the current cursor and selects the match, so the next Enter
    // continues after it.
    bool found = m_browser->find(text);
    if (!found) {
        // Past the last place: from the top again.
        QTextCursor c = m_browser->textCursor();
        c.movePosition(QTextCursor::Start);
        m_browser->setTextCursor(c);
        found = m_browser->find(text);
    }
    // A hit clears the message left by an earlier miss.
    m_searchState->setText(found ? QString() : QStringLiteral("找不到“%1”").arg(text));
    return found;
}

void ManualWindow::openInBrowser() {
    QString error;
    QString path = writeManual(m_ctx.programFolder(), &error);
    // A program folder that cannot be written (read-only media) still lends the manual through a temporary copy.
    if (path.isEmpty()) {
        const QString temp = joinPath(QStandardPaths::writableLocation(QStandardPaths::TempLocation),
                                      QStringLiteral("tavrin-操作手册"));
        // The manual goes into its own subfolder of the temporary folder, so its pictures folder
        // sits beside it.
        if (QDir().mkpath(temp)) path = writeManual(temp, &error);
    }
    if (path.isEmpty())
        return m_ctx.messages.warning(QStringLiteral("无法写出操作手册：%1").arg(error), Title::Hint);
    // When the desktop cannot open the file, the message gives its path so the user can open it by
    // hand.
    if (!m_ctx.desktop.openDocument(path))
        m_ctx.messages.information(QStringLiteral("没有找到可以打开网页的浏览器。手册文件在：\n%1")
                                       .arg(QDir::toNativeSeparators(path)),
                                   Title::Hint);
}

void openManual(AppContext& ctx, QWidget* parent) {
    ManualWindow w(ctx, parent);
    ctx.navigator.openModal(&w);
}

} // namespace tavrin
