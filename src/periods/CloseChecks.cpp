/*
 * Gathers the findings shown before a month is closed. One grouped query over the month's voucher
 * lines gives, per voucher, its posting and audit marks, its totals in cents and any cash lines
 * lacking a flow item. These become items in voucher-number order, followed by one item for
 * numbering gaps and then the trial-balance results of the balance table. hasErrors tells the
 * caller whether the closing must stop.
 */
#include "CloseChecks.h"
#include "books/Books.h"
#include "ledger/Balances.h"
#include "ledger/CashFlowRule.h"
#include "ledger/LedgerStore.h"
#include "store/Dialect.h"
#include <QMap>

namespace tavrin::Closing {

namespace {
using Level = CheckItem::Level;

QString numbersText(const QVector<int>& numbers) {
    QStringList parts;
    // At most 20 numbers are listed: 25 numbers give the first 20, joined by commas and followed
    // by "……".
    for (int i = 0; i < numbers.size() && i < 20; ++i) parts << QString::number(numbers.at(i));
    if (numbers.size() > 20) parts << QStringLiteral("……");
    return parts.join(QLatin1Char(','));
}
} // namespace

QVector<CheckItem> preCloseChecks(const Database& db, int period, int year, int codeLength) {
    QVector<CheckItem> items;
    const Dialect& d = db.dialect();
    // The period is clamped to 1..12 so that this date is always valid. It becomes the voucher's
    // date when the voucher's entry date does not parse.
    const QDate first(year, qBound(1, period, 12), 1);

    // Per voucher, in one read: its marks, its totals in cents and whether a cash line lacks its item (a
    // voucher with a line off the cash accounts).
    struct Seen {
        bool unposted = false, unaudited = false, cashWithoutItem = false;
        Money debit, credit;
        QDate date;
    };
    QMap<int, Seen> vouchers;
    db.forEach(QStringLiteral("select v.凭证编号, min(v.入账日期), count(*) - count(v.记账编号), count(*) - count(v.审核编号), "
                              "%1, %2, sum(case when k.流量=1 and coalesce(v.流量编码,'')='' then 1 else 0 end), "
                              "sum(case when k.流量=1 then 0 else 1 end) "
                              "from 凭证 v left join 科目 k on k.科目编码=v.科目编码 where %3=? group by v.凭证编号 "
                              "order by v.凭证编号")
                   .arg(centsSum(d, QStringLiteral("v.借方金额")), centsSum(d, QStringLiteral("v.贷方金额")),
                        voucherMonth(d, QStringLiteral("v"))),
               {period}, [&](const QSqlQuery& q) {
                   Seen s;
                   s.date = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
                   // count(*) minus the count of a column is the number of lines where that column
                   // is null. A single unmarked line therefore marks the whole voucher.
                   s.unposted = q.value(2).toInt() > 0;
                   s.unaudited = q.value(3).toInt() > 0;
                   s.debit = moneyOfCents(q.value(4));
                   s.credit = moneyOfCents(q.value(5));
                   // Column 7 counts the voucher's lines on accounts not flagged for cash flow.
                   // The warning is raised only when some cash line lacks its code and
                   // voucherAsksFlowItems accepts that count.
                   s.cashWithoutItem = q.value(6).toInt() > 0 && voucherAsksFlowItems(q.value(7).toInt());
                   vouchers.insert(q.value(0).toInt(), s);
                   return true;
               });
    auto key = [&](int n, const Seen& s) { return VoucherKey{n, period, s.date.isValid() ? s.date : first}; };
    for (auto it = vouchers.cbegin(); it != vouchers.cend(); ++it) {
        const Seen& s = it.value();
        const QString name = QStringLiteral("%1月%2号凭证").arg(period).arg(it.key());
        // Because of the else-if, an unposted voucher is reported only as 未记账, never also as 未审核.
        if (s.unposted)
            items.append({Level::Error, QStringLiteral("未记账"), name, key(it.key(), s)});
        else if (s.unaudited)
            items.append({Level::Error, QStringLiteral("未审核"), name, key(it.key(), s)});
        if (s.debit != s.credit)
            items.append({Level::Error, QStringLiteral("借贷不平"),
                          QStringLiteral("%1:借方%2,贷方%3").arg(name, s.debit.reportText(), s.credit.reportText()),
                          key(it.key(), s)});
        if (s.cashWithoutItem)
            items.append({Level::Warning, QStringLiteral("缺少现金流量项目"),
                          QStringLiteral("%1有现金或银行存款分录未指定现金流量项目").arg(name), key(it.key(), s)});
    }
    // Gaps: numbers between 1 and the highest that no voucher uses.
    if (!vouchers.isEmpty()) {
        QVector<int> missing;
        // The highest number is in use, so the loop stops before it. For example, vouchers 1, 2
        // and 5 give missing numbers 3 and 4.
        for (int n = 1; n < vouchers.lastKey(); ++n)
            if (!vouchers.contains(n)) missing.append(n);
        if (!missing.isEmpty())
            items.append({Level::Warning, QStringLiteral("凭证断号"),
                          QStringLiteral("缺少%1号(共%2个),可用“凭证整理”重新编号").arg(numbersText(missing)).arg(missing.size()),
                          {}});
    }
    // The trial balance of the whole chart, as the balance table computes it.
    BalanceQuery q;
    q.fromPeriod = period;
    q.toPeriod = period;
    q.codeLength = codeLength;
    const ReportRows rows = balanceTable(db, q);
    for (int r = 0; r < rows.rowCount(); ++r) {
        // Only the summary row named 试算结果 carries the balance checks. Each of its three columns
        // that reads 试算不平衡 gives its own error.
        if (rows.text(r, BalanceColumn::AccountName) != QStringLiteral("试算结果")) continue;
        const struct {
            int column;
            const char* what;
        } parts[] = {{BalanceColumn::Opening, "期初余额"}, {BalanceColumn::Debit, "本期发生额"}, {BalanceColumn::Closing, "期末余额"}};
        for (const auto& p : parts)
            if (rows.text(r, p.column) == QStringLiteral("试算不平衡"))
                items.append({Level::Error, QStringLiteral("试算不平衡"),
                              QStringLiteral("%1借方合计与贷方合计不相等").arg(QString::fromUtf8(p.what)), {}});
    }
    return items;
}

// An empty list gives false, and so does a list holding only warnings.
bool hasErrors(const QVector<CheckItem>& items) {
    for (const CheckItem& i : items)
        if (i.level == CheckItem::Level::Error) return true;
    return false;
}

} // namespace tavrin::Closing
