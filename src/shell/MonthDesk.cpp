#include "MonthDesk.h"
#include "ledger/LedgerStore.h"
#include <QHash>

namespace tavrin {

VoucherCounts countVouchers(const Database& db, int period) {
    // One row per voucher, walked in the order of the index on month and number: four count(distinct)
    // would each build a sorted set of the month's numbers.
    const QString sql = QStringLiteral(
                            "select max(case when 记账编号 is null then 1 else 0 end), "
                            "max(case when 审核编号 is null then 1 else 0 end), "
                            "max(case when 审核编号 is null and 记账编号 is not null then 1 else 0 end) "
                            "from 凭证 where %1=? group by 凭证编号")
                            .arg(voucherMonth(db.dialect()));
    VoucherCounts c;
    db.forEachFast(sql, {period}, [&](const FastRow& r) {
        ++c.entered;
        c.notPosted += int(r.integer(0));
        c.notAudited += int(r.integer(1));
        c.postedNotAudited += int(r.integer(2));
        return true;
    });
    return c;
}

QStringList MonthDesk::closingChecks() const {
    QStringList checks;
    if (yearClosed) return checks;
    if (vouchers.notAudited > 0) checks << QStringLiteral("还有%1张凭证未审核，结账要求本月凭证全部审核").arg(vouchers.notAudited);
    if (assets > 0 && !depreciationComputed) checks << QStringLiteral("本月折旧尚未计提");
    if (!profitTransferred()) checks << QStringLiteral("本月损益尚未结转");
    return checks;
}

MonthDesk readMonthDesk(Database& db, int currentPeriod, int codeLength, const DeskFigures& figures) {
    MonthDesk d;
    d.yearClosed = currentPeriod > 12;
    d.period = d.yearClosed ? 12 : currentPeriod;
    Transaction read(db);

    // The balance sheet's own snapshot at the month: 0 the opening, 1 the months before, the month itself
    // (a closed year reads December from its closing rows, an open month its lines).
    BalanceRequest request;
    request.fromPeriod = d.period;
    request.toPeriod = d.period;
    const BalanceSnapshot snapshot = readBalances(db, request);
    QHash<QString, LedgerSums> month; // per first-level account
    for (const BalanceRow& r : snapshot.rows)
        if (r.period == d.period) month[r.account.left(codeLength)] += r.sums;
    if (!d.yearClosed) d.vouchers = countVouchers(db, d.period);

    // Income and expense accounts: the balance left on them, and the month's profit counted as the income
    // statement counts it (an account's debit when it has one, else its credit: the same before and after
    // the transfer).
    Money revenue, expenses;
    for (const DbRow& r : db.query(QStringLiteral("select 科目编码, 科目类别 from 科目 where %1=? and 科目类别 in ('收入','损益')")
                                       .arg(db.dialect().lengthOf(QStringLiteral("科目编码"))),
                                   {codeLength})) {
        const LedgerSums s = month.value(r.text(0));
        if (!s.debit.isZero() || !s.credit.isZero()) d.profitActivity = true;
        d.profitLeft += s.debit - s.credit;
        (r.text(1) == QStringLiteral("收入") ? revenue : expenses) += s.debit.isZero() ? s.credit : s.debit;
    }
    d.monthProfit = revenue - expenses;

    d.assets = db.scalar(QStringLiteral("select count(*) from 资产")).toInt();
    if (d.assets > 0)
        d.depreciationComputed =
            db.scalar(QStringLiteral("select count(*) from 折旧 where 折旧期间=?"), {d.period}).toInt() > 0;
    if (figures) figures(db, snapshot, d);
    return d;
}

} // namespace tavrin
