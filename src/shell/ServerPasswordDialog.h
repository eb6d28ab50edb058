#pragma once
// Asks the password of a database server's user when the user's own password file does not supply it.
// The typed text lives in memory only: it is never logged, shown or written anywhere.
#include "platform/Navigator.h"
#include "store/Database.h"
#include <QDialog>
#include <QLineEdit>
#include <optional>

namespace tavrin {

class ServerPasswordDialog : public QDialog {
    Q_OBJECT
public:
    // `reason` says why it is asked (first time, or the server refused the last one).
    ServerPasswordDialog(const ServerAddress& address, const QString& reason, QWidget* parent = nullptr);
    QString password() const { return m_password->text(); }

private:
    QLineEdit* m_password;
};

// Opens the dialog through the navigator: the typed password (possibly empty), or nothing when the user
// cancels.
std::optional<QString> askServerPassword(Navigator& navigator, QWidget* parent, const ServerAddress& address,
                                         const QString& reason);

// When the session's server connection is lost and the server no longer takes the password it had, the
// user is asked for it (over `parent`); the one typed serves the session's further connections too.
class AppContext;
void askServerPasswordOnReconnect(AppContext& context, QWidget* parent);

// Runs `open` with the password known so far; while the server refuses it (DbError cause Password), asks
// for the password and tries again. Returns false when the user cancels; `password` holds the one that worked.
template <typename Open>
bool withServerPassword(Navigator& navigator, QWidget* parent, const ServerAddress& address, QString& password,
                        Open&& open) {
    for (;;) {
        try {
            open(password);
            return true;
        } catch (const DbError& e) {
            if (e.cause() != DbError::Cause::Password) throw;
            const std::optional<QString> typed = askServerPassword(navigator, parent, address, e.message());
            if (!typed) return false;
            password = *typed;
        }
    }
}

} // namespace tavrin
