/*
 * Builds the cash and bank day books. readAccountLines reads an account's sums before the period
 * range and its lines within the range, and readDayBook adds the names of the account and of those
 * below it. appendDatedLines then walks the lines once, carrying a running balance and day, month
 * and year sums, and emits total rows whenever the date or the month changes. Other books of dated
 * lines reuse appendDatedLines through the onLine and onTotal hooks of DatedBookShape.
 */
#include "DayBook.h"
#include "DetailLedger.h"
#include "ledger/LedgerStore.h"
#include "store/Dialect.h"

namespace tavrin {

namespace D = DayBookColumn;

ReportRows dayBookFrame() {
    using namespace BookColumns;
    return ReportRows({date("日期"), text("凭证号"), text("摘要"), amount("借方"), amount("贷方"), text("方向"),
                       amount("余额", false), code("科目编码"), text("科目名称")});
}

int appendDatedLines(ReportRows& rows, const AccountLines& data, BalanceSide side, const DatedBookShape& shape) {
    // The running balance starts from everything before the range, signed by the account's side.
    Money balance = data.opening.before.balance(side);
    const int o = rows.addRow(RowKind::Opening);
    rows.setText(o, D::Summary, shape.openingCaption);
    setLedgerBalance(rows, o, D::Mark, D::Balance, side, balance);

    // The year sum starts from the year's months before the range, so 本年累计 includes them. The day
    // and month sums start empty.
    LedgerSums day, month, year = data.opening.yearBefore;
    auto total = [&](const QString& caption, RowKind kind, const LedgerSums& s) {
        const int t = rows.addRow(kind);
        rows.setText(t, D::Summary, caption);
        rows.set(t, D::Debit, s.debit.toStored());
        rows.set(t, D::Credit, s.credit.toStored());
        // A total row shows the balance after the last line it covers.
        setLedgerBalance(rows, t, D::Mark, D::Balance, side, balance);
        rows.setBackground(t, totalColor());
        if (shape.onTotal) shape.onTotal(t, kind);
    };
    for (int i = 0; i < data.lines.size(); ++i) {
        const DayBookLine& l = data.lines.at(i);
        // No quantities enter these sums; only money moves the balance.
        const LedgerSums sums{l.debit, l.credit, 0, 0};
        balance += sums.balance(side);
        day += sums;
        const int r = rows.addRow(RowKind::Line);
        rows.set(r, D::Date, l.date);
        rows.set(r, D::Number, l.number);
        rows.set(r, D::Summary, l.summary);
        rows.set(r, D::Debit, l.debit.toStored());
        rows.set(r, D::Credit, l.credit.toStored());
        setLedgerBalance(rows, r, D::Mark, D::Balance, side, balance);
        if (shape.onLine) shape.onLine(r, l);
        const bool last = i + 1 == data.lines.size();
        const QDate next = last ? QDate() : data.lines.at(i + 1).date;
        // For example, with lines dated 3-1, 3-1 and 3-2, the first 3-1 line emits nothing. The
        // second emits the day total for 3-1. The last line emits the 3-2 day total, then 本月合计 and
        // 本年累计.
        if (last || next != l.date) {
            if (shape.dayTotals) total(QStringLiteral("本日合计"), RowKind::Total, day);
            month += day;
            day = {};
        }
        // Only the month is compared. The last line always closes the day, the month and the year,
        // in that order.
        if (last || next.month() != l.date.month()) {
            year += month;
            total(QStringLiteral("本月合计"), RowKind::MonthTotal, month);
            total(QStringLiteral("本年累计"), RowKind::YearTotal, year);
            month = {};
        }
    }
    return o;
}

ReportRows dayBook(const DayBookData& data, int fromPeriod) {
    ReportRows rows = dayBookFrame();
    DatedBookShape shape;
    // A range that starts at period 1 opens with 期初余额, and a later start opens with 上期余额.
    shape.openingCaption = fromPeriod <= 1 ? QStringLiteral("期初余额") : QStringLiteral("上期余额");
    shape.dayTotals = true;
    shape.onLine = [&](int r, const DayBookLine& l) {
        rows.set(r, D::Account, l.account);
        // A code missing from names gets an empty name.
        rows.set(r, D::AccountName, l.account == data.account.code ? data.account.name : data.names.value(l.account));
    };
    const int o = appendDatedLines(rows, data, data.account.side(), shape);
    rows.set(o, D::Account, data.account.code);
    rows.set(o, D::AccountName, data.account.name);
    return rows;
}

QVector<BookAccountRow> dayBookAccounts(const Database& db, DayBookKind kind) {
    const QStringList roots = kind == DayBookKind::Cash ? QStringList{QStringLiteral("1001")}
                                                        : QStringList{QStringLiteral("1002"), QStringLiteral("1012")};
    QVector<BookAccountRow> out;
    for (const BookAccountRow& a : loadChart(db))
        for (const QString& root : roots)
            if (a.code.startsWith(root)) out.append(a);
    return out;
}

AccountLines readAccountLines(const Database& db, const QString& account, int fromPeriod, int toPeriod) {
    AccountLines out;
    const Dialect& d = db.dialect();
    const QueryCondition below = accountPrefixCondition(d, account);
    BalanceRequest request;
    request.fromPeriod = fromPeriod;
    // A to-period just before the from-period asks for the balances strictly before the range.
    request.toPeriod = fromPeriod - 1; // the range's own lines are listed
    request.conditionSql = below.sql;
    request.conditionParams = below.params;
    for (const AccountSpan& s : spansByAccount(readBalances(db, request), fromPeriod)) {
        out.opening.before += s.before;
        out.opening.yearBefore += s.yearBefore;
    }
    const QString month = voucherMonth(d);
    db.forEach(QStringLiteral("select 入账日期, 凭证编号, 凭证摘要, 借方金额, 贷方金额, 科目编码, 入库, 出库 from 凭证 where %1 "
                              "and %2>=? "
                              "and %2<=? order by 入账日期, 凭证编号, %3")
                   .arg(below.sql, month, d.rowOrder()),
               Params(below.params) << fromPeriod << std::min(toPeriod, 12), [&](const QSqlQuery& r) {
                   out.lines.append({storedDate(r.value(0)), r.value(1).toString(), r.value(2).toString(),
                                     r.value(5).toString(), Money::fromStored(r.value(3).toDouble()),
                                     Money::fromStored(r.value(4).toDouble()), r.value(6).toDouble(),
                                     r.value(7).toDouble()});
                   return true;
               });
    return out;
}

DayBookData readDayBook(const Database& db, const DayBookQuery& q) {
    DayBookData data;
    // Only the AccountLines part of data is assigned here; account and names are filled below.
    static_cast<AccountLines&>(data) = readAccountLines(db, q.account, q.fromPeriod, q.toPeriod);
    for (const BookAccountRow& a : loadChart(db, 0, q.account)) {
        if (a.code == q.account) data.account = a;
        else data.names.insert(a.code, a.name);
    }
    // An account missing from the chart still gets its code, so the opening row can show it.
    if (data.account.code.isEmpty()) data.account.code = q.account;
    return data;
}

ReportRows dayBook(const Database& db, const DayBookQuery& q) {
    // An empty account, or a from-period after the to-period, gives the bare frame with its
    // columns and no rows.
    if (q.account.isEmpty() || q.fromPeriod > q.toPeriod) return dayBookFrame();
    return dayBook(readDayBook(db, q), q.fromPeriod);
}

} // namespace tavrin
