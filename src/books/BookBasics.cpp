/*
 * Small helpers the books share: signing and marking a balance by its account side, loading
 * code-to-name maps with one read per table, and the period range check.
 */
#include "BookBasics.h"
#include "platform/Amount.h"

namespace tavrin {

// For example, debit 100 and credit 30 give 70 for a debit-side account and −70 for a credit-side
// one.
double signedMovement(BalanceSide side, double debit, double credit) {
    switch (side) {
    case BalanceSide::Debit: return debit - credit;
    case BalanceSide::Credit: return credit - debit;
    case BalanceSide::None: break;
    }
    // Only BalanceSide::None gets here, since it has no side to sign by.
    return 0;
}

QString balanceMark(BalanceSide side, double balance) {
    if (side == BalanceSide::None) return QString();
    // A balance that isNonZero rejects counts as nil and is marked 平, whatever its sign.
    if (!isNonZero(balance)) return QStringLiteral("平");
    // The mark is 借 when the side and the sign agree. A credit-side balance of −50 stands on the
    // debit side and is marked 借; one of +50 is marked 贷.
    const bool debit = (side == BalanceSide::Debit) == (balance > 0);
    return debit ? QStringLiteral("借") : QStringLiteral("贷");
}

BalanceSide NameMaps::sideOf(const QString& code) const {
    const auto it = accounts.constFind(code);
    // A code missing from the loaded accounts gets no side.
    return it == accounts.constEnd() ? BalanceSide::None : sideOfCategory(it->category);
}

NameMaps NameMaps::load(const Database& db, int parts) {
    NameMaps m;
    // Reader for the tables whose code maps to a plain name: column 0 is the code, column 1 the
    // name.
    auto pairs = [&](const QString& sql, QHash<QString, QString>& into) {
        db.forEach(sql, {}, [&](const QSqlQuery& q) {
            const QString code = q.value(0).toString();
            // The first row of a code wins, as a look-up by code would find it.
            if (!into.contains(code)) into.insert(code, q.value(1).toString());
            return true;
        });
    };
    // Each table is read only when its bit is set in parts, so a book reads only the tables it
    // asks for.
    if (parts & Accounts)
        db.forEach(QStringLiteral("select 科目编码, 科目名称, 科目类别 from 科目"), {}, [&](const QSqlQuery& q) {
            const QString code = q.value(0).toString();
            // Same first-row-wins rule as pairs, keeping the name and the category together.
            if (!m.accounts.contains(code))
                m.accounts.insert(code, {q.value(1).toString(), q.value(2).toString()});
            return true;
        });
    if (parts & Assets) pairs(QStringLiteral("select 资产编码, 资产名称 from 资产"), m.assets);
    if (parts & Projects) pairs(QStringLiteral("select 项目编码, 项目名称 from 项目"), m.projects);
    if (parts & CashItems) pairs(QStringLiteral("select 流量编码, 流量名称 from 流量"), m.cashItems);
    if (parts & Users) pairs(QStringLiteral("select 编号, 用户 from 用户"), m.users);
    return m;
}

// Equal periods pass, so a range of one period is valid.
Outcome checkPeriodRange(int fromPeriod, int toPeriod) {
    if (fromPeriod > toPeriod)
        return Outcome::refusal(QStringLiteral("起始期间不能大于结束期间"), QStringLiteral("系统消息"),
                                Messages::Icon::Warning);
    return Outcome::success();
}

QString emptyConditionHint() { return QStringLiteral("请按“查询”输入查询条件"); }

// Built on the first call and shared by reference afterwards.
const QStringList& codeFields() {
    static const QStringList f = {QStringLiteral("科目编码"), QStringLiteral("资产编码"), QStringLiteral("主项目编码"),
                                  QStringLiteral("次项目编码")};
    return f;
}

} // namespace tavrin
