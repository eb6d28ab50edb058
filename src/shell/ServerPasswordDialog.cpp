/*
 * Asks a database server user's password in a modal dialog and wires that asking into the
 * session's reconnects. askServerPassword builds the dialog on the stack and opens it through the
 * navigator. It turns any result other than Accepted into nullopt, so Cancel and closing the
 * window both mean no answer. askServerPasswordOnReconnect installs a prompt on the open database.
 * The prompt shows the server's reason and, when a password is typed, stores it in the login
 * context for the session's later connections.
 */
#include "ServerPasswordDialog.h"
#include "AppContext.h"
#include "platform/Ui.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

ServerPasswordDialog::ServerPasswordDialog(const ServerAddress& address, const QString& reason, QWidget* parent)
    : QDialog(parent) {
    setupWindow(this, QStringLiteral("服务器密码"), QStringLiteral("数据库服务器密码"), {380, 210}, Placement::Centred,
                false, QColor(255, 255, 255));
    auto* why = makeLabel(reason, this, QStringLiteral("原因标签"));
    why->setWordWrap(true);
    m_password = makeEdit(this, QStringLiteral("密码编辑框"), true);
    auto* ok = makeButton(this, QStringLiteral("确定按钮"), QStringLiteral("确定"));
    auto* cancel = makeButton(this, QStringLiteral("取消按钮"), QStringLiteral("取消"));
    auto* form = new QFormLayout;
    // address.display() names the server being asked; only the address is put in a label, never
    // the password.
    form->addRow(QStringLiteral("服务器"), makeLabel(address.display(), this, QStringLiteral("服务器标签")));
    form->addRow(QStringLiteral("密码"), m_password);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(why);
    layout->addLayout(form);
    auto* hint = makeLabel(QStringLiteral("密码只在本次使用，不会保存。留空则使用本机的 PostgreSQL 密码文件。"), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addStretch();
    layout->addLayout(buttons);
    // One field: Enter in it is the answer, as in any password prompt.
    connect(m_password, &QLineEdit::returnPressed, this, &QDialog::accept);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Focus starts in the field, so the user can type and press Enter at once.
    m_password->setFocus();
}

std::optional<QString> askServerPassword(Navigator& navigator, QWidget* parent, const ServerAddress& address,
                                         const QString& reason) {
    ServerPasswordDialog dialog(address, reason, parent);
    if (navigator.openModal(&dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.password();
}

} // namespace tavrin

namespace tavrin {

void askServerPasswordOnReconnect(AppContext& ctx, QWidget* parent) {
    // Captures ctx by reference and parent by value: both must outlive the prompt installed on the
    // database.
    ctx.db().setPasswordPrompt([&ctx, parent](const QString& reason) -> std::optional<QString> {
        const std::optional<QString> typed = askServerPassword(
            ctx.navigator, parent, ctx.db().server(), QStringLiteral("与数据库服务器的连接已断开，重新连接时服务器要求输入密码：\n") + reason);
        // Only a typed answer replaces the stored password; cancelling keeps the old one and gives
        // the database nullopt.
        if (typed) ctx.login.serverPassword = *typed;
        return typed;
    });
}

} // namespace tavrin
