#include "MonthDesk.h"
#include "platform/Amount.h"
#include <QHash>

namespace tavrin {

namespace {
QString monthOf(const Database& db) { return db.dialect().monthOf(QStringLiteral("入账日期")); }

// "1001+1002+1012" or "-1602": first-level codes with their signs.
QVector<QPair<QString, int>> formulaTerms(const QString& formula) {
    QVector<QPair<QString, int>> terms;
    for (QString t : formula.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        t = t.trimmed();
        int sign = 1;
        if (t.startsWith(QLatin1Char('-'))) {
            sign = -1;
            t = t.mid(1).trimmed();
        }
        if (!t.isEmpty()) terms.append({t, sign});
    }
    return terms;
}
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

    // Debit − credit per first-level account: closed months before this one (with the opening rows), then
    // this month's lines; a closed year reads December from its closing rows.
    QHash<QString, double> balance, monthDebit, monthCredit;
    const QString closedBefore = d.yearClosed ? QStringLiteral("<=") : QStringLiteral("<");
    for (const DbRow& r : db.query(QStringLiteral("select %1, sum(借方合计), sum(贷方合计), 结账期间 from 结账 where 结账期间%2? "
                                                  "group by %1, 结账期间")
                                       .arg(first, closedBefore),
                                   {d.period})) {
        balance[r.text(0)] += r.number(1) - r.number(2);
        if (d.yearClosed && r.integer(3) == d.period) {
            monthDebit[r.text(0)] += r.number(1);
            monthCredit[r.text(0)] += r.number(2);
        }
    }
    if (!d.yearClosed) {
        for (const DbRow& r : db.query(
                 QStringLiteral("select %1, sum(借方金额), sum(贷方金额) from 凭证 where %2=? group by %1").arg(first, monthOf(db)),
                 {d.period})) {
            balance[r.text(0)] += r.number(1) - r.number(2);
            monthDebit[r.text(0)] += r.number(1);
            monthCredit[r.text(0)] += r.number(2);
        }
        d.vouchers = countVouchers(db, d.period);
    }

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

    // The headline rows of the stored balance sheet, so the figures agree with it.
    const auto sumOf = [&](const QString& formula, int side) {
        double v = 0;
        for (const auto& [code, sign] : formulaTerms(formula)) v += sign * balance.value(code);
        return round2(side * v);
    };
    for (const DbRow& r : db.query(QStringLiteral("select 资产, 期末数1, 负债及所有者权益, 期末数2 from 资产负债表"))) {
        const QString left = r.text(0).trimmed(), right = r.text(2).trimmed();
        if (left == QStringLiteral("货币资金")) d.cash = sumOf(r.text(1), 1);
        if (left == QStringLiteral("应收账款")) d.receivable = sumOf(r.text(1), 1);
        if (right == QStringLiteral("应付账款")) d.payable = sumOf(r.text(3), -1);
    }

    d.assets = db.scalar(QStringLiteral("select count(*) from 资产")).toInt();
    if (d.assets > 0)
        d.depreciationComputed =
            db.scalar(QStringLiteral("select count(*) from 折旧 where 折旧期间=?"), {d.period}).toInt() > 0;
    return d;
}

} // namespace tavrin
