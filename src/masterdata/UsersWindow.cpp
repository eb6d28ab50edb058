#include "UsersWindow.h"
#include "Users.h"
#include "platform/DropDownList.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrin {

UsersWindow::UsersWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setupWindow(this, QStringLiteral("编辑用户"), QStringLiteral("编辑用户"), {460, 360}, Placement::Centred,
                false, QColor(Qt::white));
    m_number = makeEdit(this, QStringLiteral("编号编辑框"));
    m_name = makeEdit(this, QStringLiteral("用户编辑框"));
    m_right = new DropDownList(this);
    m_right->setObjectName(QStringLiteral("权限组合框"));
    m_password = makeEdit(this, QStringLiteral("密码编辑框"));
    m_password->setEchoMode(QLineEdit::Password);
    auto* addButton = makeButton(this, QStringLiteral("增加按钮"), QStringLiteral("增加"));
    auto* deleteButton = makeButton(this, QStringLiteral("删除按钮"), QStringLiteral("删除"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("超级列表框1"));
    m_list->setHeaderLabels(
        {QStringLiteral("编号"), QStringLiteral("用户"), QStringLiteral("密码"), QStringLiteral("权限")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    const int widths[] = {60, 140, 100, 60};
    for (int c = 0; c < 4; ++c)
        m_list->setColumnWidth(c, widths[c]);

    auto* inputs = new QGridLayout;
    const std::pair<const char*, QWidget*> rows[] = {
        {"编号", m_number}, {"用户", m_name}, {"权限", m_right}, {"密码", m_password}};
    int i = 0;
    for (const auto& [caption, widget] : rows) {
        inputs->addWidget(
            makeLabel(QString::fromUtf8(caption), this, QStringLiteral("透明标签%1").arg(i + 1)), i, 0);
        inputs->addWidget(widget, i, 1);
        ++i;
    }
    inputs->addWidget(addButton, 0, 2);
    inputs->addWidget(deleteButton, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(inputs);
    layout->addWidget(m_list, 1);

    connect(m_right, &DropDownList::aboutToDropDown, this, &UsersWindow::fillRights);
    connect(addButton, &QPushButton::clicked, this, &UsersWindow::add);
    connect(deleteButton, &QPushButton::clicked, this, &UsersWindow::deleteSelected);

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
            item->setData(0, Qt::UserRole, u.id);
            items << item;
        }
        m_list->addTopLevelItems(items);
    });
}

void UsersWindow::fillRights() {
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
        if (!o.ok) return;
        m_number->clear();
        m_name->clear();
        m_password->clear();
        m_right->clear();
        fillList();
    });
}

std::optional<qint64> UsersWindow::selectedUser() const {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    return selected.first()->data(0, Qt::UserRole).toLongLong();
}

void UsersWindow::deleteSelected() {
    guarded(m_ctx.messages, [&] {
        const Outcome o = deleteUser(m_ctx.db(), m_ctx.login.userNumber, selectedUser());
        o.showWith(m_ctx.messages);
        if (o.ok) fillList();
    });
}

} // namespace tavrin
