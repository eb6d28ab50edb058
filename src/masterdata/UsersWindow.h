#pragma once
// The 编辑用户 window: lists the users (passwords shown as "****"), adds a user with a right up to the
// current user's own, and deletes the selected user when the current user may.
#include "shell/AppContext.h"
#include <QDialog>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tavrin {

class DropDownList;

// The 修改密码 dialog: the old password (only when a user changes his own), the new one twice.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    using Apply = std::function<Outcome(const QString& oldPassword, const QString& newPassword,
                                        const QString& repeated)>;
    PasswordDialog(const QString& userName, bool askOld, Messages& messages, Apply apply,
                   QWidget* parent = nullptr);
    void confirm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Messages& m_messages;
    QPushButton* m_ok;
    Apply m_apply;
    QLineEdit* m_old = nullptr;
    QLineEdit* m_new;
    QLineEdit* m_repeated;
};

class UsersWindow : public QDialog {
    Q_OBJECT
public:
    explicit UsersWindow(AppContext& ctx, QWidget* parent = nullptr);

    void fillList();
    void fillRights();
    void add();
    void deleteSelected();
    // 修改密码: the selected user's password when he is another user (right "审核" needed), else the
    // current user's own (old password asked).
    void changePassword();
    // × and Esc: a user typed in but not yet added (name or password filled in) asks 保存 / 不保存 / 取消.
    void reject() override;

private:
    std::optional<qint64> selectedUser() const;

    AppContext& m_ctx;
    QLineEdit* m_number;
    QLineEdit* m_name;
    DropDownList* m_right;
    QLineEdit* m_password;
    QTreeWidget* m_list;
};

} // namespace tavrin
