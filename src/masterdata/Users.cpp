#include "Users.h"
#include "shell/LoginContext.h"
#include "store/PasswordHash.h"

namespace tavrin {

namespace {
const QString kAudit = QStringLiteral("审核");
} // namespace

QStringList rightsOffered(const QString& ownRight) {
    const QStringList ladder = {QStringLiteral("制单"), QStringLiteral("记账"), kAudit};
    return ladder.mid(0, rightLevel(ownRight));
}

QString rightOfUser(const Database& db, const QString& userNumber) { return storedRight(db, userNumber); }

QString nextUserNumber(const Database& db) {
    qint64 highest = 0;
    int width = 0;
    db.forEach(QStringLiteral("select 编号 from 用户"), {}, [&](const QSqlQuery& q) {
        const QString text = q.value(0).toString().trimmed();
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        if (ok) {
            highest = std::max(highest, n);
            width = std::max(width, int(text.size()));
        }
        return true;
    });
    return QStringLiteral("%1").arg(highest + 1, width, 10, QLatin1Char('0'));
}

QVector<UserRow> listUsers(const Database& db) {
    QVector<UserRow> users;
    db.forEach(QStringLiteral("select %1, 编号, 用户, 权限 from 用户 order by %1").arg(db.dialect().rowOrder()), {},
               [&](const QSqlQuery& q) {
                   users.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                                 q.value(3).toString()});
                   return true;
               });
    return users;
}

Outcome addUser(Database& db, const NewUser& user, const QString& granterNumber) {
    const QString number = user.number.trimmed(), name = user.name.trimmed(), right = user.right.trimmed();
    if (number.isEmpty() || name.isEmpty() || right.isEmpty())
        return Outcome::refusal(QStringLiteral("未添全，保存失败"), QStringLiteral("错误"));
    if (!rightsOffered(rightOfUser(db, granterNumber)).contains(right))
        return Outcome::refusal(QStringLiteral("权限不够"), QStringLiteral("注意"));
    const QString hash = PasswordHash::hash(user.password.trimmed());
    Transaction tx(db, Transaction::Mode::Immediate);
    if (db.scalar(QStringLiteral("select count(*) from 用户 where 编号=?"), {number}).toInt() != 0)
        return Outcome::refusal(QStringLiteral("编号重复,保存失败"), QStringLiteral("错误"));
    db.execute(QStringLiteral("insert into 用户 (编号,用户,密码,权限) values (?,?,?,?)"),
               {number, name, hash, right});
    tx.commit();
    return Outcome::success();
}

Outcome deleteUser(Database& db, const QString& actingNumber, std::optional<qint64> id) {
    if (rightOfUser(db, actingNumber) != kAudit)
        return Outcome::refusal(QStringLiteral("权限不够"), QStringLiteral("注意"));
    if (!id) return Outcome::success();
    Transaction tx(db, Transaction::Mode::Immediate);
    const QString right = db.scalar(QStringLiteral("select 权限 from 用户 where %1=?").arg(db.dialect().rowOrder()), {*id}).toString();
    if (right == kAudit &&
        db.scalar(QStringLiteral("select count(*) from 用户 where 权限=?"), {kAudit}).toInt() <= 1)
        return Outcome::refusal(
            QStringLiteral("这是最后一个有审核权限的用户，删除后将无人能审核、结账和管理用户，不能删除"),
            QStringLiteral("系统消息"), Messages::Icon::Warning);
    db.execute(QStringLiteral("delete from 用户 where %1=?").arg(db.dialect().rowOrder()), {*id});
    tx.commit();
    return Outcome::success();
}

} // namespace tavrin
