#pragma once
// Rights are read from 用户 by the user's number at the moment of the command, never from a copy taken at
// login and never by name: a right lowered since the login counts at once, and two users of one name
// cannot borrow each other's right.
#include "Database.h"

namespace tavrin {

// "制单" 1 < "记账" 2 < "审核" 3; anything else 0.
int rightLevel(const QString& right);
// The right stored for a user number; empty when there is no such user.
QString storedRight(const Database& db, const QString& userNumber);
// Whether the user of this number holds at least the needed right.
bool userMay(const Database& db, const QString& userNumber, const QString& needed);

// The set's users as the login checks them, in table order: the first of a name decides.
struct LoginUser {
    QString number, name, passwordHash, right;
};
QVector<LoginUser> loginUsers(const Database& db);

} // namespace tavrin
