#pragma once
// The main menu's command that moves the logged-in set onto a database server ("移到数据库服务器…", with a
// window for the server's address and password) or back into a file ("移回本机文件…", after a question).
// The work itself is SetMove's; this only gathers the inputs, shows progress and tells the outcome.
#include "AppContext.h"
#include "ServerSecurityFields.h"
#include <memory>
#include <QDialog>

class QLineEdit;

namespace tavrin {

class MoveSetWindow : public QDialog {
    Q_OBJECT
public:
    MoveSetWindow(AppContext& context, QWidget* parent = nullptr);
    ~MoveSetWindow() override;
    // The address as typed (port 0 when it is not a number).
    ServerAddress address() const;
    void move();

private:
    AppContext& m_ctx;
    QLineEdit* m_host;
    QLineEdit* m_port;
    QLineEdit* m_database;
    QLineEdit* m_user;
    QLineEdit* m_password;
    std::unique_ptr<ServerSecurityFields> m_security;
};

// Runs the command for the set open in `context`: the window for a file set, the question for a server set.
void runMoveCommand(AppContext& context, QWidget* mainWindow);

} // namespace tavrin
