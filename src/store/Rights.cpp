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
    return rightLevel(storedRight(db, userNumber)) >= rightLevel(needed);
}

} // namespace tavrin
