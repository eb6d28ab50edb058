/*
 * Builds the 编辑用户 dialog on top of the user functions: input boxes and a rights drop-down for a
 * new user, a list of stored users, and buttons to add, delete or change a password.
 * PasswordDialog collects the old and new passwords and hands them to a callback. The list keeps
 * each user's row identity in the user data of its first column, and delete and password changes
 * act on that identity, not on the shown texts. The acting user is m_ctx.login.userNumber, each
 * database call runs inside guarded with the window's messages, and a successful add or delete
 * refills the list.
 */
#include "UsersWindow.h"
#include "Users.h"
#include "platform/DropDownList.h"
#include "platform/Ui.h"
#include "store/Guard.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace tavrin {

UsersWindow::UsersWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setupWindow(this, QStringLiteral("编辑用户"), QStringLiteral("编辑用户"), {460, 360}, Placement::Centred,
                false, QColor(Qt::white));
    m_number = makeEdit(this, QStringLiteral("编号编辑框"));
    m_name = makeEdit(this, QStringLiteral("用户编辑框"));
    // The rights list starts empty; fillRights fills it each time it is about to drop down.
    m_right = new DropDownList(this);
    m_right->setObjectName(QStringLiteral("权限组合框"));
    m_password = makeEdit(this, QStringLiteral("密码编辑框"));
    m_password->setEchoMode(QLineEdit::Password);
    auto* addButton = makeButton(this, QStringLiteral("增加按钮"), QStringLiteral("增加"));
    auto* deleteButton = makeButton(this, QStringLiteral("删除按钮"), QStringLiteral("删除"));
    auto* passwordButton = makeButton(this, QStringLiteral("修改密码按钮"), QStringLiteral("修改密码"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("超级列表框1"));
    m_list->setHeaderLabels(
        {QStringLiteral("编号"), QStringLiteral("用户"), QStringLiteral("密码"), QStringLiteral("权限")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Widths of the four list columns, in the order of the header labels above.
    const int widths[] = {60, 140, 100, 60};
    for (int c = 0; c < 4; ++c)
        m_list->setColumnWidth(c, widths[c]);

    auto* inputs = new QGridLayout;
    // Each pair becomes one grid row, with its caption in column 0 and its widget in column 1; the
    // labels are named 透明标签1 to 透明标签4 in this order.
    const std::pair<const char*, QWidget*> rows[] = {
        {"编号", m_number}, {"用户", m_name}, {"权限", m_right}, {"密码", m_password}};
    int i = 0;
    for (const auto& [caption, widget] : rows) {
        inputs->addWidget(
            makeLabel(QString::fromUtf8(caption), this, QStringLiteral("透明标签%1").arg(i + 1)), i, 0);
        inputs->addWidget(widget, i, 1);
        ++i;
    }
    // The three buttons sit in column 2, beside the first three inputs.
    inputs->addWidget(addButton, 0, 2);
    inputs->addWidget(deleteButton, 1, 2);
    inputs->addWidget(passwordButton, 2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(inputs);
    layout->addWidget(m_list, 1);

    connect(m_right, &DropDownList::aboutToDropDown, this, &UsersWindow::fillRights);
    connect(addButton, &QPushButton::clicked, this, &UsersWindow::add);
    connect(deleteButton, &QPushButton::clicked, this, &UsersWindow::deleteSelected);
    connect(passwordButton, &QPushButton::clicked, this, &UsersWindow::changePassword);

    // The next free user number is proposed when the window opens.
    guarded(m_ctx.messages, [&] { m_number->setText(nextUserNumber(m_ctx.db())); });
    fillList();
}

void UsersWindow::fillList() {
    guarded(m_ctx.messages, [&] {
        m_list->clear();
        QList<QTreeWidgetItem*> items;
        for (const UserRow& u : listUsers(m_ctx.db())) {
            // Passwords are never shown, not even as their length.
            auto* item = new QTreeWidgetItem(QStringList{u.number, u.name, QStringLiteral("****"), u.right});
            // selectedUser returns this identity, so delete and password changes reach exactly
            // this stored row.
            item->setData(0, Qt::UserRole, u.id);
            items << item;
        }
        m_list->addTopLevelItems(items);
    });
}

void UsersWindow::fillRights() {
    // The list is cleared and read again on each drop-down, so the rights offered follow the
    // logged-in user's stored right at that moment.
    m_right->clear();
    guarded(m_ctx.messages,
            [&] { m_right->addItems(rightsOffered(rightOfUser(m_ctx.db(), m_ctx.login.userNumber))); });
}

void UsersWindow::add() {
    guarded(m_ctx.messages, [&] {
        const Outcome o = addUser(
            m_ctx.db(), {m_number->text(), m_name->text(), m_password->text(), m_right->currentText()},
            m_ctx.login.userNumber);
        o.showWith(m_ctx.messages);
        // After a refusal the inputs stay for a correction; only a success clears them, and reject
        // relies on that.
        if (!o.ok) return;
        m_number->clear();
        m_name->clear();
        m_password->clear();
        // The rights list is emptied too; fillRights refills it on the next drop-down.
        m_right->clear();
        fillList();
    });
}

std::optional<qint64> UsersWindow::selectedUser() const {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // With single selection at most one item is selected; none gives no id, which deleteUser
    // treats as nothing to delete.
    if (selected.isEmpty()) return std::nullopt;
    return selected.first()->data(0, Qt::UserRole).toLongLong();
}

void UsersWindow::deleteSelected() {
    guarded(m_ctx.messages, [&] {
        const Outcome o = deleteUser(m_ctx.db(), m_ctx.login.userNumber, selectedUser());
        o.showWith(m_ctx.messages);
        // A success with no row selected refills the list as well.
        if (o.ok) fillList();
    });
}

} // namespace tavrin

namespace tavrin {

PasswordDialog::PasswordDialog(const QString& userName, bool askOld, Messages& messages, Apply apply,
                               QWidget* parent)
    : QDialog(parent), m_messages(messages), m_apply(std::move(apply)) {
    setupWindow(this, QStringLiteral("修改密码"), QStringLiteral("修改密码"), {320, 200}, Placement::Centred,
                false, QColor(Qt::white));
    auto* form = new QGridLayout;
    int row = 0;
    form->addWidget(makeLabel(QStringLiteral("用户"), this), row, 0);
    form->addWidget(makeLabel(userName, this, QStringLiteral("用户名标签")), row++, 1);
    if (askOld) {
        m_old = makeEdit(this, QStringLiteral("原密码编辑框"), true);
        form->addWidget(makeLabel(QStringLiteral("原密码"), this), row, 0);
        form->addWidget(m_old, row++, 1);
    }
    m_new = makeEdit(this, QStringLiteral("新密码编辑框"), true);
    m_repeated = makeEdit(this, QStringLiteral("确认密码编辑框"), true);
    form->addWidget(makeLabel(QStringLiteral("新密码"), this), row, 0);
    form->addWidget(m_new, row++, 1);
    form->addWidget(makeLabel(QStringLiteral("确认新密码"), this), row, 0);
    form->addWidget(m_repeated, row++, 1);
    // m_ok is kept so that eventFilter can recognise key presses on this button.
    auto* ok = m_ok = makeButton(this, QStringLiteral("确定按钮"), QStringLiteral("确定"));
    ok->installEventFilter(this);
    auto* cancel = makeButton(this, QStringLiteral("取消按钮"), QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    // Enter moves from box to box as the login does; only a focused 确定 confirms.
    QLineEdit* chain[] = {m_old, m_new, m_repeated};
    for (int i = 0; i < 3; ++i) {
        // The old-password box exists only when askOld is set; without it the chain runs 新密码,
        // 确认新密码, 确定.
        if (!chain[i]) continue;
        // Enter in the last box only moves the focus to 确定; it confirms nothing.
        QWidget* next = i < 2 ? static_cast<QWidget*>(chain[i + 1]) : ok;
        connect(chain[i], &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
    }
    connect(ok, &QPushButton::clicked, this, &PasswordDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    (m_old ? m_old : m_new)->setFocus();
}

bool PasswordDialog::eventFilter(QObject* watched, QEvent* event) {
    // Enter on the focused 确定 confirms, as Space does; it is never a default button.
    if (watched == m_ok && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            confirm();
            // Returning true uses up the key so the button does not handle it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PasswordDialog::confirm() {
    guarded(m_messages, [&] {
        // With no old-password box the callback receives an empty old password, and the
        // setUserPassword callback ignores it.
        const Outcome o = m_apply(m_old ? m_old->text() : QString(), m_new->text(), m_repeated->text());
        o.showWith(m_messages);
        // A refusal keeps the dialog open with what was typed.
        if (o.ok) accept();
    });
}

void UsersWindow::changePassword() {
    guarded(m_ctx.messages, [&] {
        const std::optional<qint64> selected = selectedUser();
        const QList<QTreeWidgetItem*> items = m_list->selectedItems();
        // Another user is meant only when a row is selected and its number column differs from the
        // login number; with nothing selected, or the user's own row selected, the own-password
        // dialog opens and asks for the old password.
        const bool other = selected && !items.isEmpty() && items.first()->text(0) != m_ctx.login.userNumber;
        if (other) {
            // Setting another user's password is refused before anything is typed.
            if (rightOfUser(m_ctx.db(), m_ctx.login.userNumber) != QStringLiteral("审核"))
                return Outcome::refusal(QStringLiteral("权限不够"), QStringLiteral("注意"))
                    .showWith(m_ctx.messages);
            // The target's identity is captured when the dialog is built, and the callback sets
            // that user's password.
            const qint64 id = *selected;
            PasswordDialog d(
                items.first()->text(1), false, m_ctx.messages,
                [this, id](const QString&, const QString& n, const QString& r) {
                    return setUserPassword(m_ctx.db(), m_ctx.login.userNumber, id, n, r);
                },
                this);
            m_ctx.navigator.openModal(&d);
            return;
        }
        PasswordDialog d(
            m_ctx.login.userName, true, m_ctx.messages,
            [this](const QString& o, const QString& n, const QString& r) {
                return changeOwnPassword(m_ctx.db(), m_ctx.login.userNumber, o, n, r);
            },
            this);
        m_ctx.navigator.openModal(&d);
    });
}

void UsersWindow::reject() {
    // Unsaved typing means a non-blank name or any password text; the number box alone does not
    // count, because it is filled in when the window opens.
    if (!m_name->text().trimmed().isEmpty() || !m_password->text().isEmpty()) {
        switch (m_ctx.messages.askSave(QStringLiteral("输入的用户还没有增加，是否保存？"),
                                       QStringLiteral("提示"))) {
        // Cancel keeps the window open with its inputs.
        case SaveChoice::Cancel:
            return;
        case SaveChoice::Save:
            // add clears the name only on success, so a failed add leaves it there and the test
            // below keeps the window open.
            add();
            if (!m_name->text().isEmpty()) return; // refused: the inputs stay for a correction
            break;
        case SaveChoice::Discard:
            break;
        }
    }
    // Reached after Discard, after a Save that stored the user, or when nothing was typed.
    QDialog::reject();
}

} // namespace tavrin
