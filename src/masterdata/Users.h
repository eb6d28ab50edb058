#pragma once
// The users of an account set and their rights: who may grant what, adding a user and deleting one.
// Rights are always read from the table by user number, never taken from a name or from what a window shows.
#include "platform/Outcome.h"
#include "store/Database.h"
#include <QStringList>
#include <optional>

namespace tavrin {

struct UserRow {
    qint64 id = 0; // the row's identity, so a list row maps back to exactly one stored user
    QString number;
    QString name;
    QString right;
};

struct NewUser {
    QString number;
    QString name;
    QString password;
    QString right;
};

// The rights a user may grant: his own and those below it ("审核" grants all three, "制单" only "制单").
QStringList rightsOffered(const QString& ownRight);

// The stored right of a user number ("" when there is no such user).
QString rightOfUser(const Database& db, const QString& userNumber);

// One more than the highest numeric user number, as wide as the widest one ("001" -> "002"); "1" for none.
QString nextUserNumber(const Database& db);

QVector<UserRow> listUsers(const Database& db);

// Adds a user granted by `granterNumber`; the password is stored only as a salted hash. A second user of
// a name already there is refused: the login finds users by name, so he could never log in.
Outcome addUser(Database& db, const NewUser& user, const QString& granterNumber);

// A user changes his own password: the old one must match, the new one be typed the same twice. This is
// also how the super administrator's empty password is replaced.
Outcome changeOwnPassword(Database& db, const QString& userNumber, const QString& oldPassword,
                          const QString& newPassword, const QString& repeated);

// A user with the right "审核" (read by `actingNumber`) sets the password of the stored user `id` without
// knowing the old one, e.g. for a user who forgot his.
Outcome setUserPassword(Database& db, const QString& actingNumber, qint64 id, const QString& newPassword,
                        const QString& repeated);

// Deletes the stored user `id` on behalf of `actingNumber`, who needs the right "审核". No id (no row
// selected) deletes nothing. The last user with "审核" is kept: without him nobody could audit, close a
// month or manage users again.
Outcome deleteUser(Database& db, const QString& actingNumber, std::optional<qint64> id);

} // namespace tavrin
