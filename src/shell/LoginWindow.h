#pragma once
#include "AppContext.h"
#include "platform/DropDownList.h"
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <optional>

namespace tavrin {

// The first window: pick an account set and a user, type the password, log in.
class LoginWindow : public QWidget {
    Q_OBJECT
public:
    LoginWindow(Services services, Registry& registry, QWidget* parent = nullptr);

    void fillAccountSets();
    void readPickedSet(const QString& name);
    void fillUsers();
    void logIn();

    const LoginContext& context() const { return m_context; }

signals:
    // Emitted once, on a successful login; the account set is handed over open.
    void loggedIn(const tavrin::LoginContext& context);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct UserRecord {
        QString number, name, passwordHash, right;
    };

    // The users of the picked set in table order, read from its file now.
    QVector<UserRecord> readUsers(const QString& path) const;
    // The registry row of the picked set as it stands now, or the refusal to show: the set was deleted or
    // replaced by another copy of the program since it was picked, or its row names a file outside the
    // program folder.
    std::optional<AccountSetEntry> currentEntry(QString& refusal) const;

    Services m_services;
    Registry& m_registry;
    LoginContext m_context;
    std::optional<AccountSetEntry> m_picked; // the registry row as it was when the set was picked
    QVector<UserRecord> m_users; // the set's users in table order, read when the list dropped down
    DropDownList* m_sets;
    DropDownList* m_userList;
    QLineEdit* m_password;
    QPushButton* m_login;
};

} // namespace tavrin
