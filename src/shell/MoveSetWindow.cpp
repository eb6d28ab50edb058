/*
 * Gathers a server address and password for moving the logged-in set onto a database server, or
 * confirms moving a server set back into a file, and hands the work to SetMove. runMoveCommand
 * checks SetMove::mayMove first and then picks by where the open database lives: a file set gets
 * the modal MoveSetWindow, a server set gets a question. Both paths show SetMove's outcome and
 * call settle only when it is ok. settle rewrites the login context's server, password and path
 * from the database the context now holds, then asks the main window to refresh.
 */
#include "MoveSetWindow.h"
#include "Guard.h"
#include "platform/Titles.h"
#include "platform/Ui.h"
#include "store/SetMove.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {
// After a move the session lives elsewhere: the context tells where, and the main window shows it.
void settle(AppContext& ctx, const QString& password) {
    // Read after the move, so the address and path written below are those of the set's new home.
    const Database& db = ctx.db();
    // A file set keeps no server address or password: both are emptied, so the login context never
    // names a server the set is not on.
    ctx.login.server = db.isServer() ? db.server() : ServerAddress();
    ctx.login.serverPassword = db.isServer() ? password : QString();
    ctx.login.accountSetPath = db.path();
    // refreshMain may be unset; calling an empty std::function would throw std::bad_function_call.
    if (ctx.refreshMain) ctx.refreshMain();
}
} // namespace

MoveSetWindow::MoveSetWindow(AppContext& context, QWidget* parent) : QDialog(parent), m_ctx(context) {
    setupWindow(this, QStringLiteral("移到数据库服务器"), QStringLiteral("移到数据库服务器"), {400, 300}, Placement::Centred,
                false, QColor(Qt::white));
    m_host = makeEdit(this, QStringLiteral("主机编辑框"));
    m_port = makeEdit(this, QStringLiteral("端口编辑框"));
    // Starts at PostgreSQL's default port; any other text can be typed, and address() turns
    // non-numeric text into 0.
    m_port->setText(QStringLiteral("5432"));
    m_database = makeEdit(this, QStringLiteral("数据库编辑框"));
    m_user = makeEdit(this, QStringLiteral("用户编辑框"));
    m_password = makeEdit(this, QStringLiteral("密码编辑框"), true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("主机"), m_host);
    form->addRow(QStringLiteral("端口"), m_port);
    form->addRow(QStringLiteral("数据库"), m_database);
    form->addRow(QStringLiteral("用户"), m_user);
    form->addRow(QStringLiteral("密码"), m_password);
    // ServerSecurityFields adds its own rows to this form; address() copies its choices into the
    // ServerAddress through applyTo.
    m_security = std::make_unique<ServerSecurityFields>(this, form);
    auto* hint = makeLabel(QStringLiteral("账套“%1”将复制到服务器上一个空的数据库中，核对无误后改用服务器上的账套。"
                                          "密码不保存；不填密码时使用本机用户的 PostgreSQL 密码文件（~/.pgpass）。")
                               .arg(m_ctx.login.accountSetName),
                           this, QStringLiteral("说明标签"));
    hint->setWordWrap(true);
    auto* moveButton = makeButton(this, QStringLiteral("移动按钮"), QStringLiteral("移动"));
    auto* cancelButton = makeButton(this, QStringLiteral("取消按钮"), QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(moveButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(moveButton, &QPushButton::clicked, this, &MoveSetWindow::move);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

ServerAddress MoveSetWindow::address() const {
    ServerAddress a;
    a.host = m_host->text().trimmed();
    bool ok = false;
    // toInt leaves ok false for text such as "54a" or an empty field; port 0 lies outside the 1 to
    // 65535 that move() asks for when isValid() fails.
    a.port = m_port->text().trimmed().toInt(&ok);
    if (!ok) a.port = 0;
    a.database = m_database->text().trimmed();
    a.user = m_user->text().trimmed();
    m_security->applyTo(a);
    return a;
}

MoveSetWindow::~MoveSetWindow() = default;

void MoveSetWindow::move() {
    const ServerAddress target = address();
    if (!target.isValid()) {
        m_ctx.messages.error(QStringLiteral("请填写数据库服务器的主机、端口（1 到 65535）、数据库和用户"), Title::Error);
        return;
    }
    // Copied before the field is cleared below, so settle still receives the typed password.
    const QString password = m_password->text();
    // Stays false when the lambda stops before the assignment, as when moveToServer throws, so the
    // dialog is not accepted.
    bool moved = false;
    guarded(m_ctx.messages, [&] {
        const Outcome o = SetMove::moveToServer(m_ctx.registry, m_ctx.login.accountSetName, m_ctx.db(), m_ctx.login.userNumber,
                                                target, password, m_ctx.progress());
        moved = o.ok;
        o.showWith(m_ctx.messages);
    });
    // The password was typed for this session only: it stays in the login context when the move succeeded
    // and is forgotten otherwise.
    m_password->clear();
    if (!moved) return;
    settle(m_ctx, password);
    accept();
}

void runMoveCommand(AppContext& ctx, QWidget* mainWindow) {
    guarded(ctx.messages, [&] {
        // Both directions pass through mayMove first, so a refused user sees the reason before any
        // window or question.
        if (const Outcome may = SetMove::mayMove(ctx.db(), ctx.login.userNumber); !may.ok) return may.showWith(ctx.messages);
        if (!ctx.db().isServer()) {
            // A local dialog: it is destroyed as soon as this branch returns after openModal.
            MoveSetWindow w(ctx, mainWindow);
            ctx.navigator.openModal(&w);
            return;
        }
        if (!ctx.messages.question(QStringLiteral("把账套“%1”从数据库服务器移回本机文件吗？\n服务器上的数据库保持原样，不会删除。")
                                       .arg(ctx.login.accountSetName),
                                   Title::Attention))
            return;
        const Outcome o = SetMove::moveToFile(ctx.registry, ctx.login.accountSetName, ctx.db(), ctx.login.userNumber,
                                              ctx.progress());
        o.showWith(ctx.messages);
        // Moving back to a file passes an empty password, so settle clears the stored server
        // password along with the address.
        if (o.ok) settle(ctx, QString());
    });
}

} // namespace tavrin
