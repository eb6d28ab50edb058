/*
 * Ranks the three right names and checks a user's right against a needed one by reading 用户 by
 * number at each call; loginUsers lists every user row in the dialect's row order.
 */
#include "Rights.h"

namespace tavrin {

int rightLevel(const QString& right) {
    if (right == QStringLiteral("审核")) return 3;
    if (right == QStringLiteral("记账")) return 2;
    if (right == QStringLiteral("制单")) return 1;
    return 0;
}

QString storedRight(const Database& db, const QString& userNumber) {
    return db
        .scalar(QStringLiteral("select 权限 from 用户 where 编号=? order by %1 limit 1").arg(db.dialect().rowOrder()),
                {userNumber})
        .toString();
}

bool userMay(const Database& db, const QString& userNumber, const QString& needed) {
    // An unknown number reads as an empty right, which ranks 0, so it passes only when the needed
    // right is also unranked.
    return rightLevel(storedRight(db, userNumber)) >= rightLevel(needed);
}

QVector<LoginUser> loginUsers(const Database& db) {
    QVector<LoginUser> users;
    for (const DbRow& r :
         db.query(QStringLiteral("select 编号, 用户, 密码, 权限 from 用户 order by %1").arg(db.dialect().rowOrder())))
        users.append({r.text(0), r.text(1), r.text(2), r.text(3)});
    return users;
}

} // namespace tavrin
