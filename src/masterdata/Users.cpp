/*
 * Reads and writes the 用户 table: the ladder of rights that bounds what a user may grant, the next
 * free user number, the user list, adding users, changing passwords and deleting users. Each check
 * of the acting user's right reads that right from the table by number through rightOfUser. Each
 * write that depends on an earlier count or lookup runs that lookup and the write in one Immediate
 * transaction, committed only after every check has passed. Stored users are addressed by the
 * dialect's row-identity column, which listUsers returns as UserRow::id.
 */
#include "Users.h"
#include "shell/LoginContext.h"
#include "store/PasswordHash.h"

namespace tavrin {

namespace {
const QString kAudit = QStringLiteral("审核");
} // namespace

QStringList rightsOffered(const QString& ownRight) {
    const QStringList ladder = {QStringLiteral("制单"), QStringLiteral("记账"), kAudit};
    // The ladder runs from the lowest right up to 审核, and rightLevel decides how many of its first
    // entries are offered; a level of 0 offers nothing, so such a granter can add no one.
    return ladder.mid(0, rightLevel(ownRight));
}

QString rightOfUser(const Database& db, const QString& userNumber) {
    return storedRight(db, userNumber);
}

QString nextUserNumber(const Database& db) {
    qint64 highest = 0;
    int width = 0;
    db.forEach(QStringLiteral("select 编号 from 用户"), {}, [&](const QSqlQuery& q) {
        const QString text = q.value(0).toString().trimmed();
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        // Only numbers that read as whole numbers count, and the width is that of the widest such
        // text, not of the highest: "7" and "012" give highest 12, width 3.
        if (ok) {
            highest = std::max(highest, n);
            width = std::max(width, int(text.size()));
        }
        return true;
    });
    // Padding sets a minimum width only: from the example above the result is "013", "99" alone
    // gives "100", and an empty table gives highest 0, width 0 and so "1".
    return QStringLiteral("%1").arg(highest + 1, width, 10, QLatin1Char('0'));
}

QVector<UserRow> listUsers(const Database& db) {
    QVector<UserRow> users;
    db.forEach(
        QStringLiteral("select %1, 编号, 用户, 权限 from 用户 order by %1").arg(db.dialect().rowOrder()), {},
        [&](const QSqlQuery& q) {
            users.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                          q.value(3).toString()});
            return true;
        });
    return users;
}

Outcome addUser(Database& db, const NewUser& user, const QString& granterNumber) {
    // All three fields are trimmed before they are checked and inserted; the password is trimmed
    // only when it is hashed.
    const QString number = user.number.trimmed(), name = user.name.trimmed(), right = user.right.trimmed();
    if (number.isEmpty() || name.isEmpty() || right.isEmpty())
        return Outcome::refusal(QStringLiteral("未添全，保存失败"), QStringLiteral("错误"));
    // The granter's stored right bounds what may be given: the requested right must be one that
    // rightsOffered lists for that right.
    if (!rightsOffered(rightOfUser(db, granterNumber)).contains(right))
        return Outcome::refusal(QStringLiteral("权限不够"), QStringLiteral("注意"));
    const QString hash = PasswordHash::hash(user.password.trimmed());
    // The two duplicate counts and the insert share this transaction; an early refusal returns
    // without commit().
    Transaction tx(db, Transaction::Mode::Immediate);
    if (db.scalar(QStringLiteral("select count(*) from 用户 where 编号=?"), {number}).toInt() != 0)
        return Outcome::refusal(QStringLiteral("编号重复,保存失败"), QStringLiteral("错误"));
    // Stored names are trimmed before the comparison, so a stored name with surrounding spaces
    // still blocks the same name typed without them.
    if (db.scalar(QStringLiteral("select count(*) from 用户 where trim(用户)=?"), {name}).toInt() != 0)
        return Outcome::refusal(QStringLiteral("用户名重复,保存失败"), QStringLiteral("错误"));
    db.execute(QStringLiteral("insert into 用户 (编号,用户,密码,权限) values (?,?,?,?)"),
               {number, name, hash, right});
    tx.commit();
    return Outcome::success();
}

namespace {
const QString kPasswordTitle = QStringLiteral("修改密码");

// The new password typed twice; stored as typed after trimming, as a new user's is.
Outcome checkNewPassword(const QString& newPassword, const QString& repeated) {
    // The two texts are compared untrimmed, although storePassword trims before hashing.
    if (newPassword != repeated)
        return Outcome::refusal(QStringLiteral("两次输入的新密码不一致,密码未修改"), kPasswordTitle,
                                Messages::Icon::Warning);
    return Outcome::success();
}

void storePassword(Database& db, qint64 id, const QString& password) {
    // Hashes the trimmed text and writes it to the row with this identity; the callers confirm
    // inside their transaction that the row exists.
    db.execute(QStringLiteral("update 用户 set 密码=? where %1=?").arg(db.dialect().rowOrder()),
               {PasswordHash::hash(password.trimmed()), id});
}
} // namespace

Outcome changeOwnPassword(Database& db, const QString& userNumber, const QString& oldPassword,
                          const QString& newPassword, const QString& repeated) {
    // This check needs no database, so a mismatch is refused before any transaction opens.
    const Outcome typed = checkNewPassword(newPassword, repeated);
    if (!typed.ok) return typed;
    Transaction tx(db, Transaction::Mode::Immediate);
    // Looks the user up by number; ordering by identity with limit 1 picks the earliest row if a
    // number was ever stored twice, and that row's identity is what storePassword updates.
    const QVector<DbRow> rows =
        db.query(QStringLiteral("select %1, 密码 from 用户 where 编号=? order by %1 limit 1")
                     .arg(db.dialect().rowOrder()),
                 {userNumber});
    if (rows.isEmpty())
        return Outcome::refusal(QStringLiteral("当前用户已不存在,密码未修改"), kPasswordTitle);
    // The old password is checked exactly as the login checks it.
    if (!PasswordHash::verify(oldPassword, rows.first().text(1)))
        return Outcome::refusal(QStringLiteral("原密码错误,密码未修改"), kPasswordTitle);
    storePassword(db, rows.first().value(0).toLongLong(), newPassword);
    tx.commit();
    return Outcome::success(QStringLiteral("密码已修改"), kPasswordTitle);
}

Outcome setUserPassword(Database& db, const QString& actingNumber, qint64 id, const QString& newPassword,
                        const QString& repeated) {
    // The acting user's right is read first, so a user without 审核 is refused even when the new
    // passwords differ.
    if (rightOfUser(db, actingNumber) != kAudit)
        return Outcome::refusal(QStringLiteral("权限不够"), QStringLiteral("注意"));
    const Outcome typed = checkNewPassword(newPassword, repeated);
    if (!typed.ok) return typed;
    Transaction tx(db, Transaction::Mode::Immediate);
    // The target is checked again inside the transaction, so a user deleted since the list was
    // filled is reported instead of getting an update that changes no row.
    if (db.scalar(QStringLiteral("select count(*) from 用户 where %1=?").arg(db.dialect().rowOrder()), {id})
            .toInt() == 0)
        return Outcome::refusal(QStringLiteral("该用户已不存在,密码未修改"), kPasswordTitle);
    storePassword(db, id, newPassword);
    tx.commit();
    return Outcome::success(QStringLiteral("密码已修改"), kPasswordTitle);
}

Outcome deleteUser(Database& db, const QString& actingNumber, std::optional<qint64> id) {
    // The right is checked before the id, so a user without 审核 is refused even with no row
    // selected.
    if (rightOfUser(db, actingNumber) != kAudit)
        return Outcome::refusal(QStringLiteral("权限不够"), QStringLiteral("注意"));
    if (!id) return Outcome::success();
    Transaction tx(db, Transaction::Mode::Immediate);
    const QString right =
        db.scalar(QStringLiteral("select 权限 from 用户 where %1=?").arg(db.dialect().rowOrder()), {*id})
            .toString();
    // The count is needed only when the target holds 审核, and it includes the target: with two such
    // users one may be deleted, with one the count is 1 and the deletion is refused.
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
