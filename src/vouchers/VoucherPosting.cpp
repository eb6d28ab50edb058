#include "VoucherPosting.h"
#include "VoucherBook.h"
#include "masterdata/Users.h"
#include "store/Rights.h"

namespace tavrin {

namespace {
const QString kSystem = QStringLiteral("系统消息");

QString month(const Database& db) {
    return db.dialect().monthOf(QStringLiteral("入账日期"));
}
QString voucherWhere(const Database& db) {
    return QStringLiteral(" where 凭证编号=? and %1=?").arg(month(db));
}

// The right stored for the user's number now, not a copy taken at login or a name.
bool mayDo(const Database& db, const LoginContext& user, const char* right) {
    return userMay(db, user.userNumber, QString::fromUtf8(right));
}

Outcome info(const QString& text) {
    return Outcome::refusal(text, kSystem, Messages::Icon::Information);
}
Outcome noRight() {
    return info(QStringLiteral("权限不够"));
}
Outcome notSaved(const QString& what) {
    return info(QStringLiteral("凭证未保存,%1失败,请先保存凭证").arg(what));
}
} // namespace

Outcome postVoucher(Database& db, int number, int m, const LoginContext& user) {
    if (!mayDo(db, user, "记账")) return noRight();
    Transaction tx(db, Transaction::Mode::Immediate);
    const Outcome open = checkMonthOpen(db, m, user, QStringLiteral("记账"));
    if (!open.ok) return open;
    const VoucherState s = voucherState(db, number, m);
    if (!s.exists) return notSaved(QStringLiteral("记账"));
    if (s.isPosted()) return Outcome::success();
    db.execute(QStringLiteral("update 凭证 set 记账编号=?") + voucherWhere(db), {user.userNumber, number, m});
    tx.commit();
    return Outcome::success();
}

Outcome unpostVoucher(Database& db, int number, int m, const LoginContext& user) {
    if (!mayDo(db, user, "记账")) return noRight();
    Transaction tx(db, Transaction::Mode::Immediate);
    const Outcome open = checkMonthOpen(db, m, user, QStringLiteral("取消记账"));
    if (!open.ok) return open;
    const VoucherState s = voucherState(db, number, m);
    if (s.isAudited()) return info(QStringLiteral("凭证已审核,取消记账失败,请先取消审核"));
    db.execute(QStringLiteral("update 凭证 set 记账编号=null") + voucherWhere(db), {number, m});
    tx.commit();
    return Outcome::success();
}

Outcome auditVoucher(Database& db, int number, int m, const LoginContext& user) {
    if (!mayDo(db, user, "审核")) return noRight();
    Transaction tx(db, Transaction::Mode::Immediate);
    const Outcome open = checkMonthOpen(db, m, user, QStringLiteral("审核"));
    if (!open.ok) return open;
    const VoucherState s = voucherState(db, number, m);
    if (!s.exists) return notSaved(QStringLiteral("审核"));
    if (!s.isPosted()) return info(QStringLiteral("凭证未记账,审核失败,请先记账"));
    if (s.isAudited()) return Outcome::success();
    db.execute(QStringLiteral("update 凭证 set 审核编号=?") + voucherWhere(db), {user.userNumber, number, m});
    tx.commit();
    return Outcome::success();
}

Outcome unauditVoucher(Database& db, int number, int m, const LoginContext& user) {
    if (!mayDo(db, user, "审核")) return noRight();
    Transaction tx(db, Transaction::Mode::Immediate);
    const Outcome open = checkMonthOpen(db, m, user, QStringLiteral("取消审核"));
    if (!open.ok) return open;
    db.execute(QStringLiteral("update 凭证 set 审核编号=null") + voucherWhere(db), {number, m});
    tx.commit();
    return Outcome::success();
}

int batchCandidates(const Database& db, BatchCommand command, int period) {
    QString where;
    switch (command) {
    case BatchCommand::Post:
        where = QStringLiteral("记账编号 is null");
        break;
    case BatchCommand::Unpost:
        where = QStringLiteral("记账编号 is not null and 审核编号 is null");
        break;
    case BatchCommand::Audit:
        where = QStringLiteral("审核编号 is null and 记账编号<>''");
        break;
    case BatchCommand::Unaudit:
        where = QStringLiteral("审核编号 is not null");
        break;
    }
    return db
        .scalar(QStringLiteral("select count(*) from 凭证 where %1=? and %2").arg(month(db), where), {period})
        .toInt();
}

BatchResult runBatchCommand(Database& db, BatchCommand command, int period, const LoginContext& user) {
    const bool mayPost = mayDo(db, user, "记账");
    const bool mayAudit = mayDo(db, user, "审核");
    const QString inPeriod = QStringLiteral(" %1=? ").arg(month(db));
    Transaction tx(db, Transaction::Mode::Immediate);
    static const QString verbs[] = {QStringLiteral("记账"), QStringLiteral("取消记账"), QStringLiteral("审核"),
                                    QStringLiteral("取消审核")};
    const Outcome open = checkMonthOpen(db, period, user, verbs[int(command)]);
    if (!open.ok) return {open, 0};
    BatchResult r;
    switch (command) {
    case BatchCommand::Post:
        if (!mayPost) return {noRight(), 0};
        r.rows =
            db.execute(QStringLiteral("update 凭证 set 记账编号=? where 记账编号 is null and") + inPeriod,
                       {user.userNumber, period});
        r.outcome = Outcome::success(QStringLiteral("批量记账成功"), kSystem);
        break;
    case BatchCommand::Unpost:
        // The order of the period is told before the right, as the user knows it from the menu.
        if (db.scalar(QStringLiteral("select count(*) from 凭证 where 审核编号<>'' and") + inPeriod, {period})
                .toInt() > 0)
            return {info(QStringLiteral("取消记账失败,有凭证已审核,请先批量取消审核")), 0};
        if (!mayPost) return {noRight(), 0};
        r.rows = db.execute(
            QStringLiteral("update 凭证 set 记账编号=null where 审核编号 is null and") + inPeriod, {period});
        r.outcome = Outcome::success(QStringLiteral("批量取消记账成功"), kSystem);
        break;
    case BatchCommand::Audit:
        if (db.scalar(QStringLiteral("select count(*) from 凭证 where 记账编号 is null and") + inPeriod,
                      {period})
                .toInt() > 0)
            return {info(QStringLiteral("审核失败,有凭证未记账,请先批量记账")), 0};
        if (!mayAudit) return {noRight(), 0};
        r.rows = db.execute(
            QStringLiteral("update 凭证 set 审核编号=? where 审核编号 is null and 记账编号<>'' and") +
                inPeriod,
            {user.userNumber, period});
        r.outcome = Outcome::success(QStringLiteral("批量审核成功"), kSystem);
        break;
    case BatchCommand::Unaudit:
        if (!mayAudit) return {noRight(), 0};
        r.rows = db.execute(QStringLiteral("update 凭证 set 审核编号=null where") + inPeriod, {period});
        r.outcome = Outcome::success(QStringLiteral("批量取消审核成功"), kSystem);
        break;
    }
    tx.commit();
    return r;
}

} // namespace tavrin
