#pragma once
// The 编辑用户 window: lists the users (passwords shown as "****"), adds a user with a right up to the
// current user's own, and deletes the selected user when the current user may.
#include "shell/AppContext.h"
#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tavrin {

class DropDownList;

class UsersWindow : public QDialog {
    Q_OBJECT
public:
    explicit UsersWindow(AppContext& ctx, QWidget* parent = nullptr);

    void fillList();
    void fillRights();
    void add();
    void deleteSelected();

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
