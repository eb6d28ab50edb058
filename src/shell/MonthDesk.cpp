#include "MonthDesk.h"
#include "platform/Amount.h"
#include <QHash>

namespace tavrin {

namespace {
QString monthOf(const Database& db) { return db.dialect().monthOf(QStringLiteral("入账日期")); }

} // namespace

VoucherCounts countVouchers(const Database& db, int period) {
    const QString sql = QStringLiteral(
                            "select count(distinct 凭证编号), "
                            "count(distinct case when 记账编号 is null then 凭证编号 end), "
                            "count(distinct case when 审核编号 is null then 凭证编号 end), "
                            "count(distinct case when 审核编号 is null and 记账编号 is not null then 凭证编号 end) "
                            "from 凭证 where %1=?")
                            .arg(monthOf(db));
    VoucherCounts c;
    for (const DbRow& r : db.query(sql, {period})) {
        c.entered = r.integer(0);
        c.notPosted = r.integer(1);
        c.notAudited = r.integer(2);
        c.postedNotAudited = r.integer(3);
    }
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

MonthDesk readMonthDesk(Database& db, int currentPeriod, int codeLength) {
    MonthDesk d;
    d.yearClosed = currentPeriod > 12;
    d.period = d.yearClosed ? 12 : currentPeriod;
    Transaction read(db);
    const QString first = db.dialect().leftOf(QStringLiteral("科目编码"), codeLength);

    // The month's debits and credits per first-level account: a closed year reads December from its
    // closing rows, an open month its lines.
    QHash<QString, double> monthDebit, monthCredit;
    const QString sums = d.yearClosed
                             ? QStringLiteral("select %1, sum(借方合计), sum(贷方合计) from 结账 where 结账期间=? group by %1").arg(first)
                             : QStringLiteral("select %1, sum(借方金额), sum(贷方金额) from 凭证 where %2=? group by %1").arg(first, monthOf(db));
    for (const DbRow& r : db.query(sums, {d.period})) {
        monthDebit[r.text(0)] += r.number(1);
        monthCredit[r.text(0)] += r.number(2);
    }
    if (!d.yearClosed) d.vouchers = countVouchers(db, d.period);

    // Income and expense accounts: the balance left on them, and the month's profit counted as the income
    // statement counts it (an account's debit when it has one, else its credit: the same before and after
    // the transfer).
    double revenue = 0, expenses = 0;
    for (const DbRow& r : db.query(QStringLiteral("select 科目编码, 科目类别 from 科目 where %1=? and 科目类别 in ('收入','损益')")
                                       .arg(db.dialect().lengthOf(QStringLiteral("科目编码"))),
                                   {codeLength})) {
        const QString code = r.text(0);
        const double debit = monthDebit.value(code), credit = monthCredit.value(code);
        if (isNonZero(debit) || isNonZero(credit)) d.profitActivity = true;
        d.profitLeft += debit - credit;
        const double amount = isNonZero(debit) ? debit : credit;
        (r.text(1) == QStringLiteral("收入") ? revenue : expenses) += amount;
    }
    d.monthProfit = round2(revenue - expenses);
    d.profitLeft = round2(d.profitLeft);

    d.assets = db.scalar(QStringLiteral("select count(*) from 资产")).toInt();
    if (d.assets > 0)
        d.depreciationComputed =
            db.scalar(QStringLiteral("select count(*) from 折旧 where 折旧期间=?"), {d.period}).toInt() > 0;
    return d;
}

} // namespace tavrin
