#include "Balances.h"
#include "LedgerStore.h"
#include "store/Dialect.h"
#include <algorithm>
#include <functional>

namespace tavrin {

Money LedgerSums::balance(BalanceSide side) const {
    switch (side) {
    case BalanceSide::Debit: return debit - credit;
    case BalanceSide::Credit: return credit - debit;
    case BalanceSide::None: break;
    }
    return Money();
}

double LedgerSums::stock(BalanceSide side) const {
    switch (side) {
    case BalanceSide::Debit: return in - out;
    case BalanceSide::Credit: return out - in;
    case BalanceSide::None: break;
    }
    return 0;
}

namespace {

// Months as the request wants them: each apart, or folded into opening, before the range and the range.
// The numbers are our own integers, never typed text.
QString periodOf(const QString& month, const BalanceRequest& r) {
    if (r.byMonth) return month;
    const QString from = QString::number(r.fromPeriod);
    return QStringLiteral("case when %1=0 then 0 when %1<%2 then 1 else %2 end").arg(month, from);
}

QStringList allowedGroupFields(const QStringList& asked) {
    static const QStringList order = {QStringLiteral("资产编码"), QStringLiteral("主项目编码"), QStringLiteral("次项目编码")};
    QStringList out;
    for (const QString& f : order)
        if (asked.contains(f)) out << f;
    return out;
}

qint64 centsOf(const QVariant& v) { return moneyOfCents(v).cents(); }

} // namespace

// Cents summed as integers: a sum of doubles drifts (a million lines of up to 1e8 are off by 0.20), a sum
// of whole cents does not. Both engines read "bigint" as an integer type.
QString cents(const QString& field) { return QStringLiteral("cast(round(%1*100) as bigint)").arg(field); }

QString centsSum(const Dialect& d, const QString& field) { return d.sumOrZero(cents(field)); }

QString codesAfter(const QString& code) { return code.left(code.size() - 1) + QChar(code.back().unicode() + 1); }

Money moneyOfCents(const QVariant& sum) {
    // PostgreSQL sums bigints as numeric, which the driver may hand over as text.
    return Money::fromCents(sum.typeId() == QMetaType::QString ? sum.toString().toLongLong() : sum.toLongLong());
}

int lastClosedPeriod(const Database& db) {
    return db.scalar(QStringLiteral("select max(结账期间) from 结账")).toInt();
}

namespace {
struct Shape {
    QStringList fields;
    QString keys, condition, groupBy;
};
Shape shapeOf(const Dialect& d, const BalanceRequest& request) {
    Shape s;
    s.fields = allowedGroupFields(request.groupFields);
    const QString account = request.accountLength > 0 ? d.leftOf(QStringLiteral("科目编码"), request.accountLength)
                                                      : QStringLiteral("科目编码");
    s.keys = (QStringList{account} + s.fields).join(QLatin1Char(','));
    s.condition = request.conditionSql.isEmpty() ? QStringLiteral("1=1") : QStringLiteral("(%1)").arg(request.conditionSql);
    // Group by position: the key list and the folded month are expressions, written once in the select list.
    QStringList positions;
    for (int i = 1; i <= s.fields.size() + 2; ++i) positions << QString::number(i);
    s.groupBy = positions.join(QLatin1Char(','));
    return s;
}
} // namespace

QString BalanceSql::closedMonths(const Dialect& d, const BalanceRequest& request) {
    const Shape s = shapeOf(d, request);
    // Kept apart by further codes, the closing rows hardly fold (each already holds one account, asset and
    // pair of projects of a month), and grouping them costs the server more than reading them: their rows
    // come as they are, and the reader adds up the ones that share a key.
    if (!s.fields.isEmpty())
        return QStringLiteral("select %1,%2,%3,%4,入库合计,出库合计 from 结账 where %5 and 结账期间<=?")
            .arg(s.keys, periodOf(QStringLiteral("结账期间"), request), cents(QStringLiteral("借方合计")),
                 cents(QStringLiteral("贷方合计")), s.condition);
    return QStringLiteral("select %1,%2,%3,%4,%5,%6 from 结账 where %7 and 结账期间<=? group by %8")
        .arg(s.keys, periodOf(QStringLiteral("结账期间"), request), centsSum(d, QStringLiteral("借方合计")),
             centsSum(d, QStringLiteral("贷方合计")), d.sumOrZero(QStringLiteral("入库合计")),
             d.sumOrZero(QStringLiteral("出库合计")), s.condition, s.groupBy);
}

QString BalanceSql::openMonths(const Dialect& d, const BalanceRequest& request) {
    const Shape s = shapeOf(d, request);
    const QString month = voucherMonth(d);
    // A range from the first month takes in every open month read (they start at 1 at the earliest), so
    // their period is the range's own: a constant spares the engine the month of every line.
    const QString period = !request.byMonth && request.fromPeriod <= 1 ? QString::number(request.fromPeriod)
                                                                       : periodOf(month, request);
    return QStringLiteral("select %1,%2,%3,%4,%5,%6 from 凭证 where %7 and %8>=? and %8<=? group by %9")
        .arg(s.keys, period, centsSum(d, QStringLiteral("借方金额")), centsSum(d, QStringLiteral("贷方金额")),
             d.sumOrZero(QStringLiteral("入库")), d.sumOrZero(QStringLiteral("出库")), s.condition, month, s.groupBy);
}

QString BalanceSql::transfers(const Dialect& d, const BalanceRequest& request) {
    const QString account = request.accountLength > 0 ? d.leftOf(QStringLiteral("v.科目编码"), request.accountLength)
                                                      : QStringLiteral("v.科目编码");
    // Few vouchers: found through the account index, their lines through the number index.
    return QStringLiteral("select %1,%2,%3,%4,%5,%6 from (select distinct %7 as m,凭证编号 as n from 凭证 "
                          "where 科目编码>=? and 科目编码<? and %7<=?) t join 凭证 v on %8=t.m and v.凭证编号=t.n "
                          "group by 1,2")
        .arg(account, periodOf(voucherMonth(d, QStringLiteral("v")), request),
             centsSum(d, QStringLiteral("v.借方金额")), centsSum(d, QStringLiteral("v.贷方金额")),
             d.sumOrZero(QStringLiteral("v.入库")), d.sumOrZero(QStringLiteral("v.出库")),
             voucherMonth(d), voucherMonth(d, QStringLiteral("v")));
}

int forEachBalance(const Database& db, const BalanceRequest& request,
                   const std::function<void(const BalanceRow&, bool transfer)>& fn) {
    const Dialect& d = db.dialect();
    int n = int(allowedGroupFields(request.groupFields).size()); // code columns after the account
    bool transfer = false;
    BalanceRow row; // reused: its texts are the engine's until the next row
    row.codes.resize(n);
    auto take = [&](const FastRow& q) {
        row.account = q.text(0);
        if (row.account.isEmpty()) return true; // the marker row of a closed month without lines
        for (int i = 0; i < n; ++i) row.codes[i] = q.text(1 + i);
        row.period = int(q.integer(n + 1));
        // Sums of cents: exact integers on both engines (a numeric from the server comes as its digits).
        row.sums.debit = Money::fromCents(q.integer(n + 2));
        row.sums.credit = Money::fromCents(q.integer(n + 3));
        row.sums.in = q.real(n + 4);
        row.sums.out = q.real(n + 5);
        fn(row, transfer);
        return true;
    };
    const int lastClosed = lastClosedPeriod(db);
    db.forEachFast(BalanceSql::closedMonths(d, request),
                   Params(request.conditionParams) << std::min(request.toPeriod, lastClosed), take);
    if (request.toPeriod > lastClosed)
        db.forEachFast(BalanceSql::openMonths(d, request),
                       Params(request.conditionParams) << std::max(lastClosed + 1, 1) << request.toPeriod, take);
    if (!request.transferAccount.isEmpty()) {
        // Every code that starts with the account: the account itself and the codes below it.
        const QString& a = request.transferAccount;
        transfer = true;
        n = 0; // kept by account alone
        row.codes.clear();
        db.forEachFast(BalanceSql::transfers(d, request), {a, codesAfter(a), request.toPeriod}, take);
    }
    return lastClosed;
}

BalanceSnapshot readBalances(const Database& db, const BalanceRequest& request) {
    BalanceSnapshot out;
    out.lastClosed = forEachBalance(db, request, [&](const BalanceRow& r, bool transfer) {
        // Copied, not shared: the row's texts may point into the engine's buffer.
        BalanceRow kept;
        kept.account = QStringView(r.account).toString();
        for (const QString& c : r.codes) kept.codes << QStringView(c).toString();
        kept.period = r.period;
        kept.sums = r.sums;
        (transfer ? out.transferRows : out.rows).append(kept);
    });
    return out;
}

QHash<QString, AccountSpan> spansByAccount(const BalanceSnapshot& snapshot, int fromPeriod) {
    QHash<QString, AccountSpan> out;
    for (const BalanceRow& r : snapshot.rows) {
        AccountSpan& s = out[r.account];
        if (r.period < fromPeriod) {
            s.before += r.sums;
            if (r.period > 0) s.yearBefore += r.sums;
        } else {
            s.range += r.sums;
            s.moved = true;
        }
    }
    return out;
}

QStringList closingRowProblems(const Database& db) {
    QStringList out;
    const int last = lastClosedPeriod(db);
    if (last < 1) return out;
    const Dialect& d = db.dialect();
    const QString month = voucherMonth(d);
    // Per closed month and account: the closing rows' cents less the lines' cents; any difference is a fault.
    struct Pair {
        qint64 debit = 0, credit = 0;
    };
    QHash<QString, Pair> diff;
    auto key = [](int period, const QString& account) { return QString::number(period) + QLatin1Char('|') + account; };
    db.forEach(QStringLiteral("select 结账期间,科目编码,%1,%2 from 结账 where 结账期间>0 and 结账期间<=? and 科目编码 is not null "
                              "group by 1,2")
                   .arg(centsSum(d, QStringLiteral("借方合计")), centsSum(d, QStringLiteral("贷方合计"))),
               {last}, [&](const QSqlQuery& q) {
                   Pair& p = diff[key(q.value(0).toInt(), q.value(1).toString())];
                   p.debit += centsOf(q.value(2));
                   p.credit += centsOf(q.value(3));
                   return true;
               });
    db.forEach(QStringLiteral("select %1,科目编码,%2,%3 from 凭证 where %1>=1 and %1<=? group by 1,2")
                   .arg(month, centsSum(d, QStringLiteral("借方金额")), centsSum(d, QStringLiteral("贷方金额"))),
               {last}, [&](const QSqlQuery& q) {
                   Pair& p = diff[key(q.value(0).toInt(), q.value(1).toString())];
                   p.debit -= centsOf(q.value(2));
                   p.credit -= centsOf(q.value(3));
                   return true;
               });
    QStringList keys = diff.keys();
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        const int pa = a.section(QLatin1Char('|'), 0, 0).toInt(), pb = b.section(QLatin1Char('|'), 0, 0).toInt();
        return pa != pb ? pa < pb : a < b;
    });
    for (const QString& k : keys) {
        const Pair& p = diff.value(k);
        if (p.debit == 0 && p.credit == 0) continue;
        out << QStringLiteral("%1月的结账数据与凭证不符：科目 %2").arg(k.section(QLatin1Char('|'), 0, 0), k.section(QLatin1Char('|'), 1));
    }
    return out;
}

} // namespace tavrin
