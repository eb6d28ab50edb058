#pragma once
#include "AppContext.h"
#include "platform/DropDownList.h"
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include "platform/Progress.h"

class QProgressBar;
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

    // The demo company is built outside the shell; given a maker, the window offers "创建演示账套" and shows
    // the demo users' passwords.
    using DemoMaker = std::function<Outcome(Registry&)>;
    void setDemoMaker(DemoMaker maker, const QString& demoSetName, const QString& demoHint);
    // Builds the demo set, then picks it in the list.
    void createDemo();
    // On a first start without any account set, offers the demo.
    void offerDemoWhenEmpty();
    // Where long work started here (creating the demo) shows how far it has come: the window's own bar.
    Progress& progress() { return *m_progress; }
    // Picks the set and the user logged in last on this machine, leaving the password to type.
    void restoreLastPick();

signals:
    // Emitted once, on a successful login; the account set is handed over open.
    void loggedIn(const tavrin::LoginContext& context);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens the picked set: its file, or its database on the server, asking for the server password when
    // the user's own password file does not give it. Empty when the user cancels the password.
    std::optional<Database> openPicked(const AccountSetEntry& entry);
    // The set goes to the top of the recent sets; the user is kept as the last one. Never the password.
    void remember(const QString& setName, const QString& userName);
    // The registry row of the picked set as it stands now, or the refusal to show: the set was deleted or
    // replaced by another copy of the program since it was picked, or its row names a file outside the
    // program folder.
    std::optional<AccountSetEntry> currentEntry(QString& refusal) const;

    Services m_services;
    Registry& m_registry;
    LoginContext m_context;
    std::optional<AccountSetEntry> m_picked; // the registry row as it was when the set was picked
    QVector<LoginUser> m_users; // the set's users in table order, read when the list dropped down
    DropDownList* m_sets;
    DropDownList* m_userList;
    QLineEdit* m_password;
    QPushButton* m_login;
    QPushButton* m_demo = nullptr;
    QLabel* m_hint = nullptr;
    QProgressBar* m_bar = nullptr;
    std::unique_ptr<BarProgress> m_progress;
    DemoMaker m_demoMaker;
    QString m_demoSetName, m_demoHint;
};

} // namespace tavrin
